// Settings read from arbitrary symbol texts of the level's settings cog. The input holds the
// sixteen texts separated by line feeds; a missing text is a symbol without value. Never a
// crash; a plain decimal in range is taken exactly, a text without digits changes nothing,
// and what is then saved reads back the same.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzProject.h"
#include "host/Utf16.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"
#include "settings/SettingsCog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The value of a text that is nothing but an optional '-' and one to nine digits.
std::optional<std::int32_t> PlainDecimal(std::string_view text) {
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() == i || text.size() - i > 9) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[k] - '0');
    }
    return i == 1 ? -value : value;
}

bool HasDigit(std::string_view text) {
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::optional<std::string>> texts(kSettingsSymbolCount);
    std::size_t start = 0;
    for (int i = 0; i < kSettingsSymbolCount && start <= input.size(); ++i) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        texts[i] = std::string(input.substr(start, end - start));
        start = end + 1;
    }

    LevelBuilder builder;
    std::vector<CogSymbolDesc> symbols;
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        symbols.push_back({SettingsSymbols()[i].name, "int", texts[i]});
    }
    FUZZ_CHECK(builder.AddCog("veltrane_settings.cog", symbols) == 0);
    RefHost host(builder.Take(), Project().Root());

    const int cog = FindOrCreateSettingsCog(host);
    FUZZ_CHECK(cog == 0);
    const BakeSettings defaults;
    BakeSettings loaded = defaults;
    LoadSettings(host, cog, loaded);
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        const std::int32_t BakeSettings::*member = SettingsSymbols()[i].member;
        // Judged on the text the host holds: the input bytes reach it through its UTF-8
        // decoding, which this harness does not test.
        const char16_t* held = host.GetCogSymbolValue(cog, i);
        const std::string text = Utf16ToUtf8(held);
        if (held == nullptr || !HasDigit(text)) {
            FUZZ_CHECK(loaded.*member == defaults.*member);
        } else if (const auto exact = PlainDecimal(text)) {
            FUZZ_CHECK(loaded.*member == *exact);
        }
    }

    SaveSettings(host, loaded);
    FUZZ_CHECK(FindOrCreateSettingsCog(host) == cog);
    BakeSettings reread;
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        reread.*SettingsSymbols()[i].member = ~(loaded.*SettingsSymbols()[i].member);
    }
    LoadSettings(host, cog, reread);
    FUZZ_CHECK(reread == loaded);
    return 0;
}
