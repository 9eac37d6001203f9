#pragma once
// One run of the plug-in inside the reference host, worked as a user works its tool window:
// open the module, call its entry, set controls, press buttons, and answer its message boxes.

#include "applib/pluginhost/PluginLoader.h"
#include "host/HostBakeMonitor.h"
#include "platform/dialog/Window.h"
#include "refhost/host/RefHost.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// How the cleave question is answered.
enum class CleaveAnswer { Ask, Yes, No };

class PluginSession {
public:
    PluginSession(RefHost& host, CleaveAnswer answer);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // Opens the plug-in module and calls its entry; false with `error` set on failure.
    bool Start(const std::filesystem::path& pluginPath, std::string* error);

    dlg::Window& Window() { return *window_; }

    // Puts a setting's value into its control, as a user would; false with `error` set when
    // the setting is unknown or the value cannot go into that control.
    bool SetSetting(std::string_view name, std::string_view value, std::string* error);
    bool Press(int buttonId);

    // Hands the plug-in the interface that hears its passes (null takes it back); a plug-in
    // without that export is left as it is.
    void AttachMonitor(IHostBakeMonitor* monitor);

    // Whether a dialog message stopped a command, or the user declined the cleave question.
    bool Stopped() const { return validationStopped_ || declined_; }

private:
    int Answer(bool yesNoQuestion, const std::string& caption, const std::string& text);

    RefHost& host_;
    CleaveAnswer answer_;
    std::optional<PluginLoader> plugin_;
    dlg::Window* window_ = nullptr;
    bool validationStopped_ = false;
    bool declined_ = false;
};
