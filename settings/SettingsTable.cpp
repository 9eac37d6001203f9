// The settings' ranges as text, for the guide and the command line's messages.
#include "settings/SettingsTable.h"

std::string RangeText(const BakeSetting& setting) {
    switch (setting.kind) {
    case SettingKind::OnOff:
        return "0 or 1";
    case SettingKind::RayCount: {
        std::string text;
        for (std::size_t i = 0; i < kRayCounts.size(); ++i) {
            if (i > 0) {
                text += i + 1 == kRayCounts.size() ? " or " : ", ";
            }
            text += std::to_string(kRayCounts[i]);
        }
        return text;
    }
    case SettingKind::Number:
        break;
    }
    return std::to_string(setting.min) + " to " + std::to_string(setting.max) +
           std::string(setting.unit);
}
