/*
 * Drives the plug-in from a command line by loading it into a reference host and working its tool
 * window's controls. A session installs itself as the answerer of message boxes, then Start loads
 * the module, runs its entry and finds the window. SetSetting and Press act on that window, so
 * they need a successful Start first. Questions and error messages raised along the way come back
 * through Answer, which records what happened in flags.
 */
#include "tools/veltrane/PluginSession.h"

#include "platform/dialog/Automation.h"
#include "platform/dialog/MessageBox.h"
#include "plugin/PluginEntry.h"
#include "ui/VeltraneControls.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace automation = dlg::automation;

namespace {

// Decides how a value is entered and checked: a 0 or 1 tick, typed text, or a choice from a list
// of ray counts.
enum class ControlKind { Check, Edit, RayCount };

struct SettingControl {
    std::string_view name;
    int id;
    ControlKind kind;
};

// Maps setting names to the window's controls. SetSetting knows only the names listed here, so a
// new setting needs a row with the kind that matches its control.
constexpr SettingControl kSettingControls[] = {
    {"bake_point_lights", IDC_ENABLE_LIGHTS, ControlKind::Check},
    {"allow_sun_light_cleave", IDC_SUN_CLEAVE, ControlKind::Check},
    {"allow_light_cleave", IDC_LIGHT_CLEAVE, ControlKind::Check},
    {"bake_sun_light", IDC_ENABLE_SUN, ControlKind::Check},
    {"bake_sky_light", IDC_ENABLE_SKY, ControlKind::Check},
    {"bake_emissive_light", IDC_ENABLE_EMISSIVES, ControlKind::Check},
    {"bake_indirect_light", IDC_ENABLE_INDIRECT, ControlKind::Check},
    {"gamma_correct", IDC_GAMMA_CORRECT, ControlKind::Check},
    {"extra_light_emissive", IDC_EXTRA_LIGHT_EMISSIVE, ControlKind::Check},
    {"physical_falloff", IDC_PHYSICAL_FALLOFF, ControlKind::Check},
    {"tone_map", IDC_TONE_MAP, ControlKind::Check},
    {"sky_color_from_materials", IDC_SKY_COLOR_FROM_MATERIAL, ControlKind::Check},
    {"sky_emissive_ray_count", IDC_SKY_EMISSIVE_RAYS, ControlKind::RayCount},
    {"indirect_ray_count", IDC_INDIRECT_RAYS, ControlKind::RayCount},
    {"indirect_bounces", IDC_BOUNCES, ControlKind::Edit},
    {"normal_smoothing_angle", IDC_SMOOTHING_ANGLE, ControlKind::Edit},
};

// The prompt goes to standard error, which keeps it out of redirected output. End of input, an
// empty line or anything not starting with y or Y counts as no.
bool AskOnTerminal(const std::string& caption, const std::string& text) {
    std::cerr << caption << ": " << text << " [y/N] " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
        return false;
    }
    return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

} // namespace

// The environment variable wins when it is set and not empty; otherwise the path fixed at build
// time is used.
std::filesystem::path DefaultPluginPath() {
    if (const char* path = std::getenv("VELTRANE_PLUGIN"); path && *path) {
        return path;
    }
    return VELTRANE_PLUGIN_PATH;
}

// The answerer is installed before any plug-in code runs, so messages raised while it starts are
// answered too. It captures `this`, which is why the destructor has to remove it.
PluginSession::PluginSession(RefHost& host, CleaveAnswer answer) : host_(host), answer_(answer) {
    dlg::SetMessageBoxAnswerer([this](const dlg::MessageBoxRequest& request) {
        return Answer(request.buttons == dlg::MessageBoxButtons::YesNo, request.caption,
                      request.text);
    });
}

// The order matters: the answerer stays until the module is gone, so a message raised during
// unloading still reaches a live session.
PluginSession::~PluginSession() {
    module_.reset(); // the plug-in destroys its window while it unloads
    dlg::SetMessageBoxAnswerer({});
}

// Boxes other than yes/no ones are treated as errors and merely acknowledged. For questions the
// session's fixed answer applies, or the user is asked.
int PluginSession::Answer(bool yesNoQuestion, const std::string& caption, const std::string& text) {
    if (!yesNoQuestion) {
        // The tool window's own messages (validation) stop the command they belong to.
        std::cout << "error: " << text << std::endl;
        validationStopped_ = true;
        return dlg::kIdAnswerOk;
    }
    bool yes = answer_ == CleaveAnswer::Yes;
    if (answer_ == CleaveAnswer::Ask) {
        // With input from a pipe or file nobody can reply, so the question is answered no without
        // reading input meant for something else.
        yes = isatty(STDIN_FILENO) && AskOnTerminal(caption, text);
    }
    // Once set it stays set: a later yes does not hide that an earlier question was declined.
    declined_ = declined_ || !yes;
    return yes ? dlg::kIdAnswerYes : dlg::kIdAnswerNo;
}

// `error` must not be null here or in SetSetting, as both write to it directly. Each step relies
// on the one before: the entry is looked up in the loaded module, and the window exists only after
// the entry has run.
bool PluginSession::Start(const std::filesystem::path& pluginPath, std::string* error) {
    std::string loadError;
    module_ = vmod::ModuleRef::Load(pluginPath, &loadError);
    if (!module_) {
        *error = pluginPath.string() + ": cannot open the plug-in: " + loadError;
        return false;
    }
    const auto entry = vmod::FindFunction<PluginEntryFunction>(module_.get(), kPluginEntryName);
    if (!entry) {
        *error = pluginPath.string() + ": the plug-in has no entry " + kPluginEntryName;
        return false;
    }
    if (!entry(&host_)) {
        *error = "the plug-in could not be started";
        return false;
    }
    window_ = dlg::FindWindowByTemplateId(IDD_VELTRANE);
    if (!window_) {
        *error = "the plug-in showed no tool window";
        return false;
    }
    return true;
}

// The monitor entry is optional: a plug-in without it still runs, only unmonitored, and no error
// is reported.
void PluginSession::AttachMonitor(IHostBakeMonitor* monitor) {
    if (const auto attach =
            vmod::FindFunction<BakeMonitorFunction>(module_.get(), kBakeMonitorEntryName)) {
        attach(monitor);
    }
}

bool PluginSession::SetSetting(std::string_view name, std::string_view value, std::string* error) {
    for (const SettingControl& control : kSettingControls) {
        if (control.name != name) {
            continue;
        }
        switch (control.kind) {
        case ControlKind::Check:
            if (value != "0" && value != "1") {
                *error = std::string(name) + " takes 0 or 1";
                return false;
            }
            return automation::SetCheck(*window_, control.id, value == "1");
        case ControlKind::RayCount:
            // The list itself is the check: a text that cannot be selected is refused, so the
            // counts named in the message have to match the list's entries.
            if (!automation::SelectComboText(*window_, control.id, value)) {
                *error = std::string(name) + " takes 256, 512 or 1024";
                return false;
            }
            return true;
        case ControlKind::Edit:
            // As typed: a digits-only edit keeps only the digits.
            automation::TypeEditText(*window_, control.id, value);
            return true;
        }
    }
    *error = "unknown setting '" + std::string(name) + "'";
    return false;
}

bool PluginSession::Press(int buttonId) {
    return automation::PressButton(*window_, buttonId);
}
