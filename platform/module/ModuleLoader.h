#pragma once
// Opening and closing modules (shared libraries) at run time.
//
//     std::string error;
//     vmod::Module* module = vmod::LoadModule("plugins/libfoo.so", &error);
//     auto entry = vmod::FindFunction<bool (*)(void*)>(module, "Entry");
//     ...
//     vmod::UnloadModule(module);
//
// or with ownership: vmod::ModuleRef ref = vmod::ModuleRef::Load(path, &error);
//
// Loading opens the library with all symbols resolved at once and kept local to it, then
// starts it through its exported hook when it has one (ModuleEntry.h). Loads of the same
// library are counted and share one Module: only the first load starts it, and only the last
// unload stops it (the hook's Detach) and closes it. When the start fails the hook is called
// with Detach, the library is closed again and the load fails.
//
// A path without a slash is searched for the way the system's loader searches; give a path
// with a slash to load a particular file.
//
// Loading and unloading may be called from any thread and may nest (a module's start-up may
// load another module).

#include <filesystem>
#include <string>

namespace vmod {

struct Module; // one per opened library; owned by the loader

// Returns the loaded module, or null; error (when given) then receives the reason.
Module* LoadModule(const std::filesystem::path& path, std::string* error = nullptr);

// The address of a symbol the module itself exports (not one of the libraries it depends
// on), else of an entry of its export table (ModuleExports.h); null when it has neither of
// that name (or the module is null).
void* FindSymbol(Module* module, const char* name);

// The address of the entry of the module's export table with this ordinal, or null.
void* FindSymbolByOrdinal(Module* module, int ordinal);

// FindSymbol cast to a function pointer type.
template <class FunctionPointer>
FunctionPointer FindFunction(Module* module, const char* name) {
    return reinterpret_cast<FunctionPointer>(FindSymbol(module, name));
}

// Undoes one LoadModule. Returns false when the module is null or not loaded (for example,
// unloaded once too often); the module must not be used after its last unload.
bool UnloadModule(Module* module);

// The file a module was opened from, as given to its first load.
std::filesystem::path ModulePath(const Module* module);

// Owns one load of a module: unloads it when destroyed. Move-only.
class ModuleRef {
public:
    ModuleRef() = default;
    explicit ModuleRef(Module* module) : module_(module) {}
    ModuleRef(ModuleRef&& other) noexcept : module_(other.release()) {}
    ModuleRef& operator=(ModuleRef&& other) noexcept;
    ModuleRef(const ModuleRef&) = delete;
    ModuleRef& operator=(const ModuleRef&) = delete;
    ~ModuleRef() { reset(); }

    static ModuleRef Load(const std::filesystem::path& path, std::string* error = nullptr) {
        return ModuleRef(LoadModule(path, error));
    }

    Module* get() const { return module_; }
    explicit operator bool() const { return module_ != nullptr; }
    Module* release();
    // Unloads the held module, if any.
    void reset();

private:
    Module* module_ = nullptr;
};

} // namespace vmod
