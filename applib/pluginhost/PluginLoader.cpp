#include "applib/pluginhost/PluginLoader.h"

#include "plugin/PluginEntry.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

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

namespace {

bool IsWithin(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

std::filesystem::path DefaultPluginPath() {
    if (const char* path = std::getenv("VELTRANE_PLUGIN"); path && *path) {
        return path;
    }
    std::error_code fault;
    const fs::path program = fs::read_symlink("/proc/self/exe", fault);
    if (fault) {
        return VELTRANE_PLUGIN_PATH;
    }
    // An installed program has its plug-in in the same tree, wherever the tree was moved.
    const fs::path installed =
        (program.parent_path() / VELTRANE_PLUGIN_FROM_PROGRAM).lexically_normal();
    if (fs::exists(installed, fault)) {
        return installed;
    }
    // Programs and tests run from the build tree use the module built with them; anything else
    // names where its plug-in should have been, so that the error points there.
    const fs::path buildTree = fs::weakly_canonical(VELTRANE_BUILD_TREE, fault);
    return !fault && IsWithin(program, buildTree) ? fs::path(VELTRANE_PLUGIN_PATH) : installed;
}
