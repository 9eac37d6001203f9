/*
 * Turns edit text into a 64-bit integer and fills numbered placeholders in messages; each function
 * works in one pass and keeps no state between calls.
 */
#include "platform/dialog/IntegerText.h"

#include <limits>

namespace dlg {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // The test comes before the multiplication, so nothing overflows: at 922337203685477580 a
        // digit 7 still gives kMax exactly, while 8 saturates. Once at kMax the value stays there,
        // but the loop goes on so that a later non-digit still rejects the text.
        magnitude = magnitude > (kMax - digit) / 10 ? kMax : magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}

std::string FillPlaceholders(std::string_view format,
                             std::initializer_list<std::string_view> args) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // One digit counts, so "%12" is the first argument followed by "2". Inserted text is not
        // scanned again, and "%3" with two arguments stays as written.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' &&
            format[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(format[i + 1] - '1');
            if (index < args.size()) {
                out += *(args.begin() + index);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

} // namespace dlg
