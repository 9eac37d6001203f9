/*
 * Turns the text of whole-number options into values within a range, and words the message for
 * text that is refused.
 */
#include "apps/veltrane/NumberOptions.h"

#include <charconv>

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t lo,
                                              std::uint64_t hi) {
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        // Signs, spaces and forms such as "1e3" fail here, before conversion.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::uint64_t value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond 64 bits comes back as a fault, so it is refused, not clamped.
    if (fault != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        return std::nullopt;
    }
    return value;
}

std::string WholeNumberProblem(std::string_view text, std::uint64_t lo, std::uint64_t hi) {
    return "expects a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           ", got '" + std::string(text) + "'";
}
