#pragma once
// One device array of a bake with its views and its current mapping.

#include "platform/compute/Compute.h"

#include <cstdint>

struct GpuBuffer {
    vc::Ref<vc::Buffer> buffer;
    vc::Ref<vc::ShaderResourceView> srv;         // null when not created
    vc::Ref<vc::UnorderedAccessView> uav;        // null for read-only arrays
    vc::Device* device = nullptr;                // the window's device, not owned
    vc::DeviceContext* context = nullptr;        // maps, unmaps and clears this array
    vc::MappedSubresource mapped{nullptr, 0, 0}; // data non-null exactly while mapped

    // Releases the buffer and its views; the device and context stay.
    void Release();
};

// Creates a structured array of `count` elements of `stride` bytes, shader-readable and, with
// `withUav`, writable by kernels; CPU access is read/write with `cpuRead`, else write only.
bool CreateGpuBuffer(GpuBuffer& record, vc::Device* device, vc::DeviceContext* context,
                     std::uint32_t count, std::uint32_t stride, bool withUav, bool cpuRead);

// Takes the shader, the constant buffer and every array off the compute stage after a dispatch,
// so that nothing stays bound to an array the bake maps or releases next.
void UnbindComputeStage(vc::DeviceContext& context);

// Maps the array for the lifetime of the object and unmaps it at the end of the scope.
class ScopedMap {
public:
    ScopedMap(GpuBuffer& record, vc::MapType type);
    ~ScopedMap();
    ScopedMap(const ScopedMap&) = delete;
    ScopedMap& operator=(const ScopedMap&) = delete;

    explicit operator bool() const { return record_.mapped.pData != nullptr; }
    template <class T>
    T* As() const {
        return static_cast<T*>(record_.mapped.pData);
    }

private:
    GpuBuffer& record_;
};
