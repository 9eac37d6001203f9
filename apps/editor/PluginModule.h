#pragma once
// The plug-in module, opened at run time as a host opens its plug-ins, and its one entry: the
// host programs' loader, with its message as the editor shows it.

#include "applib/pluginhost/PluginLoader.h"
#include "host/HostEditor.h"

#include <QString>
#include <filesystem>

namespace editor {

class PluginModule {
public:
    explicit PluginModule(std::filesystem::path path) : loader_(std::move(path)) {}
    const std::filesystem::path& Path() const { return loader_.Path(); }

    using Result = PluginLoader::Result;
    // Calls the entry with the host, opening the module on the first call.
    Result Invoke(IHostEditor& host, QString* error);
    // Hands the plug-in the interface that hears its passes (null takes it back).
    void AttachMonitor(IHostBakeMonitor* monitor) { loader_.AttachMonitor(monitor); }
    // Closes the module (the plug-in destroys its window as it goes).
    void Unload() { loader_.Unload(); }

private:
    PluginLoader loader_;
};

using ::DefaultPluginPath;

} // namespace editor
