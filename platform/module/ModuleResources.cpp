/*
 * Keeps one process-wide map from module name, type and id to heap-held bytes, guarded by a single
 * mutex. Registration, lookup and removal each fetch the registry, take the lock and work on the
 * map while holding it. Lookup hands out a raw pointer and a size instead of a copy, so the lock
 * covers the map but not later reads through that pointer.
 */
#include "platform/module/ModuleResources.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace vmod {
namespace {

using Key = std::tuple<std::string, ResourceType, std::uint32_t>;

// The is_transparent tag lets find() accept a LookupKey, so a lookup builds no std::string.
struct KeyLess {
    using is_transparent = void;
    // Names compare as views, so stored keys and lookup keys mix freely.
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const std::string_view nameA = std::get<0>(a);
        const std::string_view nameB = std::get<0>(b);
        return std::tie(nameA, std::get<1>(a), std::get<2>(a)) <
               std::tie(nameB, std::get<1>(b), std::get<2>(b));
    }
};

using LookupKey = std::tuple<std::string_view, ResourceType, std::uint32_t>;

struct Registry {
    std::mutex mutex;
    // Blobs live on the heap so that the map may rebalance without moving them.
    std::map<Key, std::unique_ptr<const std::vector<std::uint8_t>>, KeyLess> blobs;
};

// Built on first use, so registration from static initialisers is safe.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

void RegisterResource(std::string_view module, ResourceType type, std::uint32_t id,
                      std::vector<std::uint8_t> bytes) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.blobs.find(LookupKey{module, type, id});
    if (it != registry.blobs.end()) {
        if (*it->second != bytes) {
            // This frees the old vector, so pointers from earlier lookups of this key end here.
            it->second = std::make_unique<const std::vector<std::uint8_t>>(std::move(bytes));
        }
        return;
    }
    registry.blobs.emplace(Key{std::string(module), type, id},
                           std::make_unique<const std::vector<std::uint8_t>>(std::move(bytes)));
}

std::optional<ResourceBlob> FindResource(std::string_view module, ResourceType type,
                                         std::uint32_t id) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.blobs.find(LookupKey{module, type, id});
    if (it == registry.blobs.end()) {
        return std::nullopt;
    }
    // An empty blob still counts as found, so callers should test the optional and not the data
    // pointer.
    return ResourceBlob{it->second->data(), it->second->size()};
}

void UnregisterModuleResources(std::string_view module) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.blobs.begin(); it != registry.blobs.end();) {
        if (std::get<0>(it->first) == module) {
            // erase() returns the next entry, so only the other branch advances.
            it = registry.blobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vmod
