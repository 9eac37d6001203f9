#pragma once
// The weights of one vertex's rays, summed per corner of the surfaces they reach, for the record
// of its walks (RayRecord.h).

#include "kernels/KernelMath.h"
#include "kernels/KernelResources.h"
#include "kernels/RayRecord.h"
#include "scene/GpuTypes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

// The weights of one vertex's rays, summed per corner in the order of the rays: scalar ones (a
// hit seen through clear air, whose albedo the gather applies) and colour ones (everything seen
// through a translucent adjoin, and the visible adjoins' light), kept per surface so that a ray
// costs one lookup however many corners its surface has.
class WeightFold {
public:
    void AddScalar(std::uint32_t surface, const SSurface& s, const float* weights) {
        const std::uint32_t offset = Slot(surface, s, false); // may grow the sums
        float* sums = scalar_.data() + offset;
        for (std::uint32_t k = 0; k < s.nNumVertices; ++k) {
            sums[k] += weights[k];
        }
    }

    // AddScalar with weight w at corner k alone: the same sums, as the other corners add zeros.
    void AddScalarCorner(std::uint32_t surface, const SSurface& s, std::uint32_t k, float w) {
        const std::uint32_t offset = Slot(surface, s, false);
        scalar_[offset + k] += w;
    }

    void AddColour(std::uint32_t surface, const SSurface& s, const float* weights, float4 factor) {
        const std::uint32_t offset = Slot(surface, s, true); // may grow the sums
        float4* sums = colour_.data() + offset;
        for (std::uint32_t k = 0; k < s.nNumVertices; ++k) {
            sums[k] += factor * weights[k];
        }
    }

    // Units needed for the weights that are not zero.
    std::uint32_t ScalarCount() const { return NonZero(false); }
    std::uint32_t ColourCount() const { return NonZero(true); }

    // Writes the scalar units, then the colour ones, each by ascending surface, divided by the
    // ray count.
    void Write(const LightingResources& r, float rays, SRecordUnit* out) {
        std::sort(slots_.begin(), slots_.end(), [](const SSlot& a, const SSlot& b) {
            return a.colour != b.colour ? !a.colour : a.surface < b.surface;
        });
        for (const SSlot& slot : slots_) {
            const SSurface& s = r.aSurfaces[slot.surface];
            for (std::uint32_t k = 0; k < slot.count; ++k) {
                const std::uint32_t vertex = s.nFirstVertex + k;
                if (!slot.colour) {
                    const float w = scalar_[slot.offset + k];
                    if (w != 0.0f) {
                        *out++ = {vertex, w / rays};
                    }
                    continue;
                }
                const float4 w = colour_[slot.offset + k];
                if (w.x != 0.0f || w.y != 0.0f || w.z != 0.0f || w.w != 0.0f) {
                    const float4 v = w / rays;
                    *out++ = {vertex, v.x};
                    *out++ = {std::bit_cast<std::uint32_t>(v.y), v.z};
                    *out++ = {std::bit_cast<std::uint32_t>(v.w), 0.0f};
                }
            }
        }
    }

private:
    struct SSlot {
        std::uint32_t surface;
        bool colour;
        std::uint32_t offset;
        std::uint32_t count; // the surface's corners
    };

    std::uint32_t Slot(std::uint32_t surface, const SSurface& s, bool colour) {
        const std::uint32_t key = (surface << 1) | (colour ? 1u : 0u);
        // Rays come grouped by the surface they hit: most often the slot of the call before.
        if (key == lastKey_ && !slots_.empty()) {
            return lastOffset_;
        }
        lastKey_ = key;
        lastOffset_ = FindSlot(surface, s, colour, key);
        return lastOffset_;
    }

    std::uint32_t FindSlot(std::uint32_t surface, const SSurface& s, bool colour,
                           std::uint32_t key) {
        if (table_.empty()) {
            table_.assign(64, 0);
        }
        std::size_t mask = table_.size() - 1;
        std::size_t at = (key * 0x9E3779B1u) & mask;
        while (table_[at] != 0) {
            const SSlot& slot = slots_[table_[at] - 1];
            if (slot.surface == surface && slot.colour == colour) {
                return slot.offset;
            }
            at = (at + 1) & mask;
        }
        const auto offset = static_cast<std::uint32_t>(colour ? colour_.size() : scalar_.size());
        if (colour) {
            colour_.resize(colour_.size() + s.nNumVertices, Splat(0.0f));
        } else {
            scalar_.resize(scalar_.size() + s.nNumVertices, 0.0f);
        }
        slots_.push_back({surface, colour, offset, s.nNumVertices});
        table_[at] = static_cast<std::uint32_t>(slots_.size());
        if (slots_.size() * 2 > table_.size()) {
            Rehash();
        }
        return offset;
    }

    void Rehash() {
        table_.assign(table_.size() * 2, 0);
        const std::size_t mask = table_.size() - 1;
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            const std::uint32_t key = (slots_[i].surface << 1) | (slots_[i].colour ? 1u : 0u);
            std::size_t at = (key * 0x9E3779B1u) & mask;
            while (table_[at] != 0) {
                at = (at + 1) & mask;
            }
            table_[at] = i + 1;
        }
    }

    std::uint32_t NonZero(bool colour) const {
        std::uint32_t n = 0;
        for (const SSlot& slot : slots_) {
            if (slot.colour != colour) {
                continue;
            }
            const std::size_t end = std::size_t(slot.offset) + slot.count;
            for (std::size_t k = slot.offset; k < end; ++k) {
                if (colour) {
                    const float4 w = colour_[k];
                    n += (w.x != 0.0f || w.y != 0.0f || w.z != 0.0f || w.w != 0.0f) ? 1 : 0;
                } else {
                    n += scalar_[k] != 0.0f ? 1 : 0;
                }
            }
        }
        return n;
    }

    std::uint32_t lastKey_ = 0;
    std::uint32_t lastOffset_ = 0;
    std::vector<std::uint32_t> table_; // slot index + 1, 0 for empty
    std::vector<SSlot> slots_;
    std::vector<float> scalar_;
    std::vector<float4> colour_;
};
