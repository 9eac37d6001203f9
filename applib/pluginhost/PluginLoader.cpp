#include "applib/pluginhost/PluginLoader.h"

#include "plugin/PluginEntry.h"

#include <cstdlib>

PluginLoader::Result PluginLoader::Invoke(IHostEditor& host, std::string* error) {
    if (!module_) {
        std::string loadError;
        module_ = vmod::ModuleRef::Load(path_, &loadError);
        if (!module_) {
            *error = path_.string() + ": cannot open the plug-in: " + loadError;
            return Result::NotLoaded;
        }
    }
    const auto entry = vmod::FindFunction<PluginEntryFunction>(module_.get(), kPluginEntryName);
    if (!entry) {
        *error = path_.string() + ": the plug-in has no entry " + kPluginEntryName;
        return Result::NotLoaded;
    }
    return entry(&host) ? Result::Shown : Result::Refused;
}

void PluginLoader::AttachMonitor(IHostBakeMonitor* monitor) {
    if (!module_) {
        return;
    }
    if (const auto attach =
            vmod::FindFunction<BakeMonitorFunction>(module_.get(), kBakeMonitorEntryName)) {
        attach(monitor);
    }
}

std::filesystem::path DefaultPluginPath() {
    if (const char* path = std::getenv("VELTRANE_PLUGIN"); path && *path) {
        return path;
    }
    return VELTRANE_PLUGIN_PATH;
}
