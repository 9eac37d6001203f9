/*
 * Keeps the bake settings in the level as the symbol values of one script instance, written as
 * decimal text and parsed back on loading. Everything is matched by position: entry i of
 * kBakeSettings gives the i-th symbol line of the generated script and symbol i of the instance,
 * so reordering the table changes what stored levels mean. Saving goes through the find-or-create
 * path, which may write the script file, remove an instance and add a new one. Loading takes an
 * index the caller has already obtained and leaves the level as it is.
 */
#include "settings/SettingsCog.h"

#include "host/Utf16.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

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
        // Once the limit is passed the magnitude stops growing, so a long run of digits cannot
        // overflow the 64-bit value; the flag then rejects the number after the loop.
        if (!bTooLarge) {
            magnitude = magnitude * 10 + (text[i] - u'0');
            bTooLarge = magnitude > kLimit;
        }
    }
    if (!bDigits || bTooLarge) {
        return std::nullopt;
    }
    const std::int64_t value = bNegative ? -magnitude : magnitude;
    // The limit lets 2147483648 through for both signs: "-2147483648" is INT32_MIN and is kept,
    // while "2147483648" is turned away here.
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
    // A path built from char8_t is read as UTF-8; plain char would be read in the platform's
    // narrow encoding.
    const std::u8string_view folder(reinterpret_cast<const char8_t*>(projectFolder));
    const fs::path path = fs::path(folder) / u8"cog/" / kSettingsCogScriptName;

    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() != fs::file_type::not_found) {
        return; // present, or unknowable (for example access denied)
    }
    // Binary mode keeps the "\r\n" pairs put below as they are, where text mode on Windows would
    // make them "\r\r\n". The cog folder is not created here, so if it is missing the open fails
    // and no file appears.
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
    return kBakeSettings;
}

std::string SettingsCogScriptText() {
    std::string text = "# dummy cog for veltrane settings serialization, does nothing at runtime\n"
                       "symbols\n";
    for (const SettingsSymbol& symbol : kBakeSettings) {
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
    // Comes before AddCog, which names this script for the new instance.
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
        // Its stored values are not carried over: the replacement starts from the defaults.
        // Removing it may shift the later indices and makes nCogs stale, so the loop ends here.
        level->RemoveCog(i); // an instance of another version of the script
        break;
    }

    const int nCog = level->AddCog(kSettingsCogScriptName);
    if (nCog < 0) {
        return -1;
    }
    // An existing script file is left as it was found, so its symbols may not match the table;
    // such an instance is taken out again rather than left in the level.
    if (level->GetCogSymbolCount(nCog) != kSettingsSymbolCount) {
        level->RemoveCog(nCog);
        return -1;
    }
    for (int i = 0; i < kSettingsSymbolCount; ++i) {
        level->SetCogSymbolValue(nCog, i, DecimalText(kBakeSettings[i].defaultValue).c_str());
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
        // Text after the number is ignored, so "35.5" loads as 35. The table's min and max are not
        // applied here.
        if (const std::optional<std::int32_t> value = ParseLeadingInteger(text)) {
            settings.*kBakeSettings[i].member = *value;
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
        level->SetCogSymbolValue(nCog, i, DecimalText(settings.*kBakeSettings[i].member).c_str());
    }
}
