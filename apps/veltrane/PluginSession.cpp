/*
 * Drives the plug-in's tool window from the command line. Start loads the module and finds its
 * window; after that SetSetting and Press act on the window's controls. Message boxes raised
 * meanwhile come back through Answer, which replies to them and records in two flags whether the
 * command was stopped.
 */
#include "apps/veltrane/PluginSession.h"

#include "apps/veltrane/ErrorLine.h"
#include "platform/dialog/Automation.h"
#include "platform/dialog/MessageBox.h"
#include "settings/SettingsTable.h"
#include "ui/SettingControls.h"
#include "ui/VeltraneControls.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace automation = dlg::automation;

namespace {

bool AskOnTerminal(const std::string& caption, const std::string& text) {
    std::cerr << caption << ": " << text << " [y/N] " << std::flush;
    std::string line;
    // End of input counts as No, as does an empty line. Otherwise the first character decides, so
    // "yes" and "Y" both agree.
    if (!std::getline(std::cin, line)) {
        return false;
    }
    return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

} // namespace

PluginSession::PluginSession(RefHost& host, CleaveAnswer answer) : host_(host), answer_(answer) {
    // The callback captures `this`, so the session must keep its address; that is one reason the
    // class cannot be copied.
    dlg::SetMessageBoxAnswerer([this](const dlg::MessageBoxRequest& request) {
        return Answer(request.buttons == dlg::MessageBoxButtons::YesNo, request.caption,
                      request.text);
    });
}

PluginSession::~PluginSession() {
    // The answerer is still installed during the unload, so a message box raised then reaches
    // Answer. It is removed afterwards, before the captured `this` dies.
    plugin_.reset(); // the plug-in destroys its window while it unloads
    dlg::SetMessageBoxAnswerer({});
}

int PluginSession::Answer(bool yesNoQuestion, const std::string& caption, const std::string& text) {
    if (!yesNoQuestion) {
        // The tool window's own messages (validation) stop the command they belong to.
        ErrorLine() << text << std::endl;
        validationStopped_ = true;
        return dlg::kIdAnswerOk;
    }
    bool yes = answer_ == CleaveAnswer::Yes;
    if (answer_ == CleaveAnswer::Ask) {
        // The question is asked only when standard input is a terminal. With piped input the
        // answer is No, so a script does not wait or lose a line of its input.
        yes = isatty(STDIN_FILENO) && AskOnTerminal(caption, text);
    }
    // Once set, the flag stays set: a later Yes does not undo an earlier No in Stopped().
    declined_ = declined_ || !yes;
    return yes ? dlg::kIdAnswerYes : dlg::kIdAnswerNo;
}

bool PluginSession::Start(const std::filesystem::path& pluginPath, std::string* error) {
    plugin_.emplace(pluginPath);
    switch (plugin_->Invoke(host_, error)) {
    case PluginLoader::Result::NotLoaded:
        return false;
    case PluginLoader::Result::Refused:
        *error = "the plug-in could not be started";
        return false;
    case PluginLoader::Result::Shown:
        break;
    }
    // Until this succeeds `window_` is null, and Window(), SetSetting and Press dereference it, so
    // they may be used only after Start has returned true.
    window_ = dlg::FindWindowByTemplateId(IDD_VELTRANE);
    if (!window_) {
        *error = "the plug-in showed no tool window";
        return false;
    }
    return true;
}

void PluginSession::AttachMonitor(IHostBakeMonitor* monitor) {
    if (plugin_) {
        plugin_->AttachMonitor(monitor);
    }
}

bool PluginSession::SetSetting(std::string_view name, std::string_view value, std::string* error) {
    for (std::size_t i = 0; i < kBakeSettings.size(); ++i) {
        const BakeSetting& setting = kBakeSettings[i];
        if (setting.name != name) {
            continue;
        }
        // The two tables are matched by index, so kSettingControls must list its controls in the
        // order of kBakeSettings.
        const int id = kSettingControls[i].id;
        switch (setting.kind) {
        case SettingKind::OnOff:
            if (value != "0" && value != "1") {
                *error = std::string(name) + " takes " + RangeText(setting);
                return false;
            }
            return automation::SetCheck(*window_, id, value == "1");
        case SettingKind::RayCount:
            if (!automation::SelectComboText(*window_, id, value)) {
                *error = std::string(name) + " takes " + RangeText(setting);
                return false;
            }
            return true;
        case SettingKind::Number:
            // As typed: a digits-only edit keeps only the digits; the tool window checks the range.
            automation::TypeEditText(*window_, id, value);
            return true;
        }
    }
    *error = "unknown setting '" + std::string(name) + "'";
    return false;
}

bool PluginSession::Press(int buttonId) {
    return automation::PressButton(*window_, buttonId);
}
