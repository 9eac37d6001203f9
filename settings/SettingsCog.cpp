#include "settings/SettingsCog.h"

#include "host/Utf16.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::array<SettingsSymbol, kSettingsSymbolCount> kSymbols = {{
    {"bake_point_lights", &BakeSettings::bake_point_lights, 1, "Whether to bake point lights"},
    {"allow_sun_light_cleave", &BakeSettings::allow_sun_light_cleave, 0,
     "Whether to allow sun light cleaving"},
    {"allow_light_cleave", &BakeSettings::allow_light_cleave, 0,
     "Whether to allow point light cleaving"},
    {"bake_sun_light", &BakeSettings::bake_sun_light, 1, "Whether to bake sun light"},
    {"bake_sky_light", &BakeSettings::bake_sky_light, 1, "Whether to bake sky light"},
    {"bake_emissive_light", &BakeSettings::bake_emissive_light, 1,
     "Whether to bake emissive light"},
    {"bake_indirect_light", &BakeSettings::bake_indirect_light, 1,
     "Whether to bake indirect light"},
    {"gamma_correct", &BakeSettings::gamma_correct, 1,
     "Whether to apply gamma correction to the baked lightmaps"},
    {"extra_light_emissive", &BakeSettings::extra_light_emissive, 0,
     "Whether to add extra emissive light to the baked lightmaps"},
    {"physical_falloff", &BakeSettings::physical_falloff, 1,
     "Whether to use physical falloff for point lights"},
    {"tone_map", &BakeSettings::tone_map, 0,
     "Whether to apply tone mapping to the baked lightmaps"},
    {"sky_color_from_materials", &BakeSettings::sky_color_from_materials, 0,
     "Whether to use the sky color from materials instead of a fixed color"},
    {"sky_emissive_ray_count", &BakeSettings::sky_emissive_ray_count, 1024,
     "Number of rays to trace for sky and emissive light"},
    {"indirect_ray_count", &BakeSettings::indirect_ray_count, 1024,
     "Number of rays to trace for indirect light"},
    {"indirect_bounces", &BakeSettings::indirect_bounces, 3,
     "Number of bounces for indirect light"},
    {"normal_smoothing_angle", &BakeSettings::normal_smoothing_angle, 35,
     "Angle threshold for normal smoothing"},
}};

std::u16string DecimalText(std::int32_t value) {
    return Utf8ToUtf16(std::to_string(value));
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// A decimal integer at the start of the text: blanks and one sign first, then digits up to the
// first other character. No digits, or a number beyond 32 bits, gives nothing.
std::optional<std::int32_t> ParseLeadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    constexpr std::int64_t kLimit = std::int64_t{1} << 31; // magnitude of INT32_MIN
    std::int64_t magnitude = 0;
    bool bDigits = false;
    bool bTooLarge = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        bDigits = true;
        if (!bTooLarge) {
            magnitude = magnitude * 10 + (text[i] - u'0');
            bTooLarge = magnitude > kLimit;
        }
    }
    if (!bDigits || bTooLarge) {
        return std::nullopt;
    }
    const std::int64_t value = bNegative ? -magnitude : magnitude;
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool IsSettingsScriptName(const char16_t* name) {
    return name != nullptr && std::u16string_view(name) == kSettingsCogScriptName;
}

// Writes the script into the project's cog folder unless something is already there. When its
// presence cannot be established, or the file cannot be created, nothing is written.
void EnsureSettingsScript(const char* projectFolder) {
    const std::u8string_view folder(reinterpret_cast<const char8_t*>(projectFolder));
    const fs::path path = fs::path(folder) / u8"cog/" / kSettingsCogScriptName;

    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() != fs::file_type::not_found) {
        return; // present, or unknowable (for example access denied)
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return;
    }
    for (const char c : SettingsCogScriptText()) {
        if (c == '\n') {
            out.put('\r');
        }
        out.put(c);
    }
}

} // namespace

const std::array<SettingsSymbol, kSettingsSymbolCount>& SettingsSymbols() {
    return kSymbols;
}

std::string SettingsCogScriptText() {
    std::string text = "# dummy cog for veltrane settings serialization, does nothing at runtime\n"
                       "symbols\n";
    for (const SettingsSymbol& symbol : kSymbols) {
        text += "\tint ";
        text += symbol.name;
        text += '=';
        text += std::to_string(symbol.defaultValue);
        text += " desc=\"";
        text += symbol.description;
        text += "\"\n";
    }
    text += "end\ncode\nend\n";
    return text;
}

int FindOrCreateSettingsCog(IHostEditor& host) {
    const char* projectFolder = host.GetPath(kHostPath_Project);
    if (projectFolder == nullptr || projectFolder[0] == '\0') {
        return -1;
    }
    EnsureSettingsScript(projectFolder);

    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return -1;
    }
    const int nCogs = level->GetCogCount();
    for (int i = 0; i < nCogs; ++i) {
        if (!IsSettingsScriptName(level->GetCogScriptName(i))) {
            continue;
        }
        if (level->GetCogSymbolCount(i) == kSettingsSymbolCount) {
            return i;
        }
        level->RemoveCog(i); // an instance of another version of the script
        break;
    }

    const int nCog = level->AddCog(kSettingsCogScriptName);
    if (nCog < 0) {
        return -1;
    }
    if (level->GetCogSymbolCount(nCog) != kSettingsSymbolCount) {
        level->RemoveCog(nCog);
        return -1;
    }
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        level->SetCogSymbolValue(nCog, i, DecimalText(kSymbols[i].defaultValue).c_str());
    }
    return nCog;
}

int FindSettingsCog(IHostEditor& host) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return -1;
    }
    const int nCogs = level->GetCogCount();
    for (int i = 0; i < nCogs; ++i) {
        if (IsSettingsScriptName(level->GetCogScriptName(i))) {
            return level->GetCogSymbolCount(i) == kSettingsSymbolCount ? i : -1;
        }
    }
    return -1;
}

void LoadSettings(IHostEditor& host, int cogIndex, BakeSettings& settings) {
    if (cogIndex < 0) {
        return;
    }
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return;
    }
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        const char16_t* text = level->GetCogSymbolValue(cogIndex, i);
        if (text == nullptr) {
            continue;
        }
        if (const std::optional<std::int32_t> value = ParseLeadingInteger(text)) {
            settings.*kSymbols[i].member = *value;
        }
    }
}

void SaveSettings(IHostEditor& host, const BakeSettings& settings) {
    const int nCog = FindOrCreateSettingsCog(host);
    if (nCog < 0) {
        return;
    }
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return;
    }
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        level->SetCogSymbolValue(nCog, i, DecimalText(settings.*kSymbols[i].member).c_str());
    }
}
