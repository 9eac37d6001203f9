#pragma once
// Reading and writing the integers of edit controls.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace dlg {

// Parses a decimal integer the way data exchange reads an edit: spaces and tabs before and
// after are ignored, one optional '+' or '-' may lead, then at least one digit and nothing
// else. Values beyond the 64-bit range saturate (they are out of every int range anyway).
// Returns nothing for any other text, including an empty one.
std::optional<std::int64_t> ParseInteger(std::string_view text);

// Fills "%1", "%2", ... of a message with the given texts (the platform's message format).
std::string FillPlaceholders(std::string_view format, std::initializer_list<std::string_view> args);

} // namespace dlg
