/*
 * Accepts a text only when a fixed head and tail enclose one complete, non-negative number, and
 * hands that number back; anything else yields nullopt.
 */
#pragma once
// Recognises the cleave command's timing message and reads the seconds out of it.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

inline std::optional<double> TimingMessageSeconds(std::string_view text) {
    constexpr std::string_view kHead = "Finished light cleaving in ";
    constexpr std::string_view kTail = " seconds.";
    if (text.size() <= kHead.size() + kTail.size() || text.substr(0, kHead.size()) != kHead ||
        text.substr(text.size() - kTail.size()) != kTail) {
        return std::nullopt;
    }
    const std::string number(text.substr(kHead.size(), text.size() - kHead.size() - kTail.size()));
    char* end = nullptr;
    const double seconds = std::strtod(number.c_str(), &end);
    // strtod must consume every character, so "1.5x" fails, and the negated comparison also turns
    // away NaN.
    if (end != number.c_str() + number.size() || !(seconds >= 0.0)) {
        return std::nullopt;
    }
    return seconds;
}
