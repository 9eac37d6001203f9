#pragma once
// Module resources: blobs of bytes that a module carries, found by module name, type and numeric
// id. Process-wide; safe to use from static initialisers and from several threads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vmod {

enum class ResourceType : std::uint32_t {
    Dialog = 5,  // dialog templates
    RcData = 10, // raw application data
};

struct ResourceBlob {
    const void* data; // stays valid until the resource is replaced or its module unregistered
    std::size_t size;
};

// Adds a resource, or replaces one with the same module, type and id. Registering the same bytes
// again keeps the stored blob, so pointers handed out earlier stay valid.
void RegisterResource(std::string_view module, ResourceType type, std::uint32_t id,
                      std::vector<std::uint8_t> bytes);

std::optional<ResourceBlob> FindResource(std::string_view module, ResourceType type,
                                         std::uint32_t id);

// Removes every resource of the module.
void UnregisterModuleResources(std::string_view module);

} // namespace vmod
