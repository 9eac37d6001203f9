#pragma once
// Extra export names and ordinals of a module.
//
// FindSymbol (ModuleLoader.h) finds a module's exported symbols by name. Some export names
// cannot be symbol names in this platform's libraries (a decorated name such as "_Entry@4":
// the linker reads '@' as a version), and some callers look exports up by ordinal. A module
// lists those in a table, in one of its source files:
//
//     VMOD_EXPORT_TABLE(vmod::Export("Entry", 1, &Entry), vmod::Export("_Entry@4", 2, &Entry))
//
// FindSymbol looks for a real symbol first, then in the table; FindSymbolByOrdinal uses the
// table only.

#include "platform/module/ModuleEntry.h"

#include <cstddef>

namespace vmod {

struct ExportEntry {
    const char* name = nullptr;
    int ordinal = 0; // 0 for none
    void* address = nullptr;
};

struct ExportTable {
    const ExportEntry* entries = nullptr;
    std::size_t count = 0;
};

// Name of the exported function that returns a module's table, and its type.
inline constexpr const char* kExportTableSymbol = "vmod_ExportTable";
using ExportTableFunction = const ExportTable* (*)();

template <class Function>
ExportEntry Export(const char* name, int ordinal, Function* function) {
    return {name, ordinal, reinterpret_cast<void*>(function)};
}

} // namespace vmod

#define VMOD_EXPORT_TABLE(...)                                                                     \
    extern "C" VMOD_EXPORT const vmod::ExportTable* vmod_ExportTable() {                           \
        static const vmod::ExportEntry entries[] = {__VA_ARGS__};                                  \
        static const vmod::ExportTable table{entries, sizeof(entries) / sizeof(entries[0])};       \
        return &table;                                                                             \
    }
