#pragma once
// A hand-built level's arrays as device buffers, bound and dispatched the way the bake does it:
// the lighting kernels see t0..t7, u0, u1 and b0; the vertex normals kernel t0..t6, u0 and b0.

#include "platform/compute/Compute.h"
#include "tests/kernels/LevelFixture.h"

#include <cstdint>
#include <vector>

class DeviceLevel {
public:
    DeviceLevel(vc::Device* device, vc::DeviceContext* context, const fixture::BuiltLevel& level,
                const std::vector<std::uint32_t>& neighbourOffsets,
                const std::vector<std::uint32_t>& neighbourIndices);

    bool Ok() const { return ok_; } // every buffer and view was created

    void RunLighting(vc::ComputeShader* kernel, std::uint32_t groups);
    void RunNormals(vc::ComputeShader* kernel, std::uint32_t vertexCount);

    vc::Buffer* Accumulation() { return accumulation_.buffer.Get(); }
    vc::Buffer* ColorsWrite() { return colorsB_.buffer.Get(); }
    vc::Buffer* Normals() { return normals_.buffer.Get(); }

private:
    struct Array {
        vc::Ref<vc::Buffer> buffer;
        vc::Ref<vc::ShaderResourceView> srv;
        vc::Ref<vc::UnorderedAccessView> uav;
    };

    void Make(Array& a, const void* data, std::size_t count, std::uint32_t stride, bool writable,
              bool typed);
    void Bind(vc::ComputeShader* kernel, vc::ShaderResourceView* const* srvs,
              std::uint32_t srvCount, vc::UnorderedAccessView* const* uavs, std::uint32_t uavCount);
    void Unbind();

    vc::Device* device_;
    vc::DeviceContext* context_;
    bool ok_ = true;
    Array sectorMasks_, layerMasks_, sectors_, surfaces_, vertices_, lights_, normals_, colorsA_,
        colorsB_, accumulation_, offsets_, indices_;
    vc::Ref<vc::Buffer> constants_;
};
