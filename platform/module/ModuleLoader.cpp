#include "platform/module/ModuleLoader.h"

#include "platform/module/ModuleEntry.h"

#include <algorithm>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <vector>

namespace vmod {

struct Module {
    void* handle = nullptr;
    std::filesystem::path path;
    int loadCount = 0;
};

namespace {

// Recursive: a module's start-up or shutdown may load or unload other modules.
std::recursive_mutex& LoaderMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<std::unique_ptr<Module>>& OpenModules() {
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

std::vector<std::unique_ptr<Module>>::iterator FindOpen(const Module* module) {
    auto& modules = OpenModules();
    return std::find_if(modules.begin(), modules.end(),
                        [module](const auto& open) { return open.get() == module; });
}

void Forget(const Module* module) {
    auto open = FindOpen(module);
    if (open != OpenModules().end()) {
        OpenModules().erase(open);
    }
}

std::string LastDlError(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

ModuleEntryFunction EntryOf(void* handle) {
    return reinterpret_cast<ModuleEntryFunction>(dlsym(handle, kModuleEntrySymbol));
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

Module* LoadModule(const std::filesystem::path& path, std::string* error) {
    std::lock_guard lock(LoaderMutex());
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetError(error, LastDlError("the library could not be opened"));
        return nullptr;
    }

    auto& modules = OpenModules();
    auto known = std::find_if(modules.begin(), modules.end(),
                              [handle](const auto& open) { return open->handle == handle; });
    if (known != modules.end()) {
        // Already started: count the load and give back the extra reference dlopen took.
        ++(*known)->loadCount;
        dlclose(handle);
        return known->get();
    }

    auto owned = std::make_unique<Module>();
    owned->handle = handle;
    owned->path = path;
    owned->loadCount = 1;
    Module* module = owned.get();
    // Registered before the start-up runs, so that a nested load of the same library counts
    // instead of starting it twice.
    modules.push_back(std::move(owned));

    if (ModuleEntryFunction entry = EntryOf(handle)) {
        if (entry(static_cast<int>(ModuleReason::Attach)) == 0) {
            // As on a failed start of a system library: the module is told to stop, then closed.
            entry(static_cast<int>(ModuleReason::Detach));
            Forget(module);
            dlclose(handle);
            SetError(error, "the module's start-up failed");
            return nullptr;
        }
    }
    return module;
}

void* FindSymbol(Module* module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(LoaderMutex());
    if (FindOpen(module) == OpenModules().end()) {
        return nullptr;
    }
    return dlsym(module->handle, name);
}

bool UnloadModule(Module* module) {
    if (module == nullptr) {
        return false;
    }
    std::lock_guard lock(LoaderMutex());
    auto open = FindOpen(module);
    if (open == OpenModules().end()) {
        return false;
    }
    if (--module->loadCount > 0) {
        return true;
    }
    void* handle = module->handle;
    if (ModuleEntryFunction entry = EntryOf(handle)) {
        entry(static_cast<int>(ModuleReason::Detach));
    }
    // The Detach may have unloaded other modules, so look the entry up again.
    Forget(module);
    return dlclose(handle) == 0;
}

std::filesystem::path ModulePath(const Module* module) {
    if (module == nullptr) {
        return {};
    }
    std::lock_guard lock(LoaderMutex());
    return FindOpen(module) != OpenModules().end() ? module->path : std::filesystem::path{};
}

ModuleRef& ModuleRef::operator=(ModuleRef&& other) noexcept {
    if (this != &other) {
        reset();
        module_ = other.release();
    }
    return *this;
}

Module* ModuleRef::release() {
    Module* module = module_;
    module_ = nullptr;
    return module;
}

void ModuleRef::reset() {
    if (module_ != nullptr) {
        UnloadModule(release());
    }
}

} // namespace vmod
