#pragma once
// The plug-in module as a host program opens it: found at its default path, opened at run time
// on the first invocation, its one entry called with the host on every invocation. The command
// line and the desktop editor both open the plug-in through this.

#include "host/HostBakeMonitor.h"
#include "host/HostEditor.h"
#include "platform/module/ModuleLoader.h"

#include <filesystem>
#include <string>

class PluginLoader {
public:
    explicit PluginLoader(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }

    enum class Result {
        Shown,     // the entry showed its window
        Refused,   // the entry returned false (it has told the host why)
        NotLoaded, // the module could not be opened or has no entry; see `error`
    };
    // Calls the entry with the host, opening the module on the first call.
    Result Invoke(IHostEditor& host, std::string* error);
    // Hands the plug-in the interface that hears its passes (null takes it back), when the
    // module is open and has that export.
    void AttachMonitor(IHostBakeMonitor* monitor);
    // Closes the module (the plug-in destroys its window as it goes).
    void Unload() { module_.reset(); }

private:
    std::filesystem::path path_;
    vmod::ModuleRef module_;
};

// $VELTRANE_PLUGIN when set; else the module installed beside the running program (in the
// installed tree's lib/veltrane/); else, for a program of the build tree, the module built with it.
std::filesystem::path DefaultPluginPath();
