#pragma once
// Host messages: formatted into a 256-character buffer and posted with PrintMessage.
// The format is printf-like; %ls takes a UTF-16 string (const char16_t*), the wide-string
// placeholder that file names go into.

#include "host/HostEditor.h"

#include <string>

inline constexpr std::size_t kHostMessageChars = 256;

// Formats like snprintf into at most 255 characters; supports %d %i %u %x %g %f %e %s %ls %%.
std::u16string FormatHostMessage(const char* format, ...);

void PostHostMessage(IHostEditor& host, int level, const char* format, ...);
