#pragma once
// Marks every surface that a level script names with the CogLinked flag, so that the shadow cleave
// leaves it uncut and script references to it stay valid.

#include "host/HostEditor.h"

#include <cstdint>

void MarkCogLinkedSurfaces(IHostEditor& host);

// Reads a decimal integer as the standard string-to-integer conversion does (leading blanks, an
// optional sign, digits up to the first non-digit, 0 without digits), saturating instead of
// overflowing. A null text reads as 0.
std::int64_t ParseSymbolInteger(const char16_t* text);
