#pragma once
// Options that take a whole number. The library's own number parsing accepts "1e3" and clamps
// values beyond the target type, and its range messages print doubles hundreds of digits
// long; these take decimal digits only, within a range the message states.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value of `text` when it is a whole decimal number (digits only) from lo to hi.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t lo,
                                              std::uint64_t hi);

// "expects a whole number from LO to HI, got 'TEXT'".
std::string WholeNumberProblem(std::string_view text, std::uint64_t lo, std::uint64_t hi);

// Adds `name` to `command`, filling `target` with a whole number from lo to hi; anything else
// is a usage error naming the range.
template <typename T>
CLI::Option* AddWholeNumberOption(CLI::App& command, const std::string& name, T& target,
                                  std::uint64_t lo, std::uint64_t hi,
                                  const std::string& description) {
    return command
        .add_option_function<std::string>(
            name,
            [&target, name, lo, hi](const std::string& text) {
                const std::optional<std::uint64_t> value = ParseWholeNumber(text, lo, hi);
                if (!value) {
                    throw CLI::ValidationError(name, WholeNumberProblem(text, lo, hi));
                }
                target = static_cast<T>(*value);
            },
            description)
        ->type_name("N");
}
