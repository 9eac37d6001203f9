/*
 * Opens shared libraries, runs their start and stop hook, and keeps one counted Module record for
 * each open library. Loads of a library already open are recognised by its handle and only raise
 * the count; the unload that brings the count to zero stops and closes it. Symbol lookups try the
 * library's own symbols, then its export table. The public functions that use the list hold one
 * recursive lock, also while a hook runs, and they check a Module pointer against the list before
 * reading it.
 */
#include "platform/module/ModuleLoader.h"

#include "platform/module/ModuleEntry.h"
#include "platform/module/ModuleExports.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <vector>

namespace vmod {

struct Module {
    void* handle = nullptr;
    std::filesystem::path path;
    // Loads not yet undone; starts at 1, and the record is dropped when it reaches 0.
    int loadCount = 0;
};

namespace {

// Recursive: a module's start-up or shutdown may load or unload other modules.
std::recursive_mutex& LoaderMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Records are held by pointer so that a Module keeps its address when the vector grows or erases a
// neighbour; callers hold that address.
std::vector<std::unique_ptr<Module>>& OpenModules() {
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

// Compares addresses without reading the argument, so a pointer to an already dropped record can
// be tested.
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

// dlerror gives null when no error is pending, and reading a message also clears it.
std::string LastDlError(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

// A symbol defined by the library itself: looking up through a handle also searches the
// libraries it depends on, whose symbols are not the module's exports.
void* OwnSymbol(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        return nullptr;
    }
    // Each loaded library has one link map, so the symbol is the module's own when the handle's
    // map and the map of the library containing the address are the same object.
    link_map* library = nullptr;
    link_map* owner = nullptr;
    Dl_info info{};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 ||
        dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) {
        return nullptr;
    }
    return owner == library ? address : nullptr;
}

ModuleEntryFunction EntryOf(void* handle) {
    return reinterpret_cast<ModuleEntryFunction>(OwnSymbol(handle, kModuleEntrySymbol));
}

const ExportTable* ExportTableOf(void* handle) {
    auto table = reinterpret_cast<ExportTableFunction>(OwnSymbol(handle, kExportTableSymbol));
    // The table lives inside the module, so the pointer is valid only while the library stays
    // open.
    return table != nullptr ? table() : nullptr;
}

// The first matching entry wins when a name or ordinal is listed twice.
template <class Match>
void* FindInTable(void* handle, Match&& match) {
    const ExportTable* table = ExportTableOf(handle);
    if (table == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < table->count; ++i) {
        if (match(table->entries[i])) {
            return table->entries[i].address;
        }
    }
    return nullptr;
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

Module* LoadModule(const std::filesystem::path& path, std::string* error) {
    std::lock_guard lock(LoaderMutex());
    // Drops any message left by an earlier call, so that the text reported below belongs to this
    // dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetError(error, LastDlError("the library could not be opened"));
        return nullptr;
    }

    auto& modules = OpenModules();
    // dlopen returns the same handle for a library that is already open, even through another
    // path, so the handle is the key and the first path is kept.
    auto known = std::find_if(modules.begin(), modules.end(),
                              [handle](const auto& open) { return open->handle == handle; });
    if (known != modules.end()) {
        // Already started: count the load and give back the extra reference dlopen took.
        ++(*known)->loadCount;
        // After two loads loadCount is 2 but only one dlopen reference is held, which the single
        // dlclose at the last unload balances.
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

    // A library without the hook counts as loaded as soon as it is open.
    if (ModuleEntryFunction entry = EntryOf(handle)) {
        if (entry(static_cast<int>(ModuleReason::Attach)) == 0) {
            // As on a failed start of a system library: the module is told to stop, then closed.
            entry(static_cast<int>(ModuleReason::Detach));
            // This destroys the Module, so the code after it uses the local handle.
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
    if (void* address = OwnSymbol(module->handle, name)) {
        return address;
    }
    return FindInTable(module->handle, [name](const ExportEntry& entry) {
        return entry.name != nullptr && std::strcmp(entry.name, name) == 0;
    });
}

void* FindSymbolByOrdinal(Module* module, int ordinal) {
    // Ordinal 0 marks an entry without an ordinal, so searching for it would match an unnumbered
    // entry.
    if (module == nullptr || ordinal == 0) {
        return nullptr;
    }
    std::lock_guard lock(LoaderMutex());
    if (FindOpen(module) == OpenModules().end()) {
        return nullptr;
    }
    return FindInTable(module->handle,
                       [ordinal](const ExportEntry& entry) { return entry.ordinal == ordinal; });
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
    // With two loads, the first unload takes the count from 2 to 1 and returns here; the second
    // takes it to 0 and goes on to stop the module.
    if (--module->loadCount > 0) {
        return true;
    }
    // Copied out because Forget destroys the record before the library is closed.
    void* handle = module->handle;
    if (ModuleEntryFunction entry = EntryOf(handle)) {
        entry(static_cast<int>(ModuleReason::Detach));
    }
    // The Detach may have unloaded other modules, so look the entry up again.
    Forget(module);
    // False here means that closing failed; the record is gone all the same, so the unload cannot
    // be repeated.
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
    // Without this test, assigning a reference to itself would unload the module it holds.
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
        // release() empties the member before the unload starts, so a reset() reached from the
        // module's shutdown finds nothing left to unload.
        UnloadModule(release());
    }
}

} // namespace vmod
