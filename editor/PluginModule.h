#pragma once
// The plug-in module, opened at run time as a host opens its plug-ins, and its one entry.

#include "host/HostBakeMonitor.h"
#include "host/HostEditor.h"
#include "platform/module/ModuleLoader.h"

#include <QString>
#include <filesystem>

namespace editor {

class PluginModule {
public:
    explicit PluginModule(std::filesystem::path path) : path_(std::move(path)) {}

    enum class Result {
        Shown,     // the entry showed its window
        Refused,   // the entry returned false (it has told the host why)
        NotLoaded, // the module could not be opened or has no entry; see `error`
    };
    // Calls the entry with the host, opening the module on the first call.
    Result Invoke(IHostEditor& host, QString* error);
    // Hands the plug-in the interface that hears its passes (null takes it back), when the
    // module is open and has that export.
    void AttachMonitor(IHostBakeMonitor* monitor);
    // Closes the module (the plug-in destroys its window as it goes).
    void Unload() { module_.reset(); }

private:
    std::filesystem::path path_;
    vmod::ModuleRef module_;
};

// $VELTRANE_PLUGIN when set, else the module built with the editor.
std::filesystem::path DefaultPluginPath();

} // namespace editor
