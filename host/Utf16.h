#pragma once
// Conversions between the host's UTF-16 strings and UTF-8.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// A null pointer converts to an empty string.
std::string Utf16ToUtf8(const char16_t* text);
