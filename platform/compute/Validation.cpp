/*
 * Decides whether buffer descriptions, views and map requests are acceptable, without touching any
 * buffer contents. The two view checks first test the bind flag, dimension and flags, then share
 * one range check that also works out the element size. Refusals come back as kInvalidArg, an
 * empty optional or false.
 */
#include "platform/compute/Validation.h"

#include <cstdint>

namespace vc::detail {
namespace {

constexpr std::uint32_t kKnownBindFlags =
    Bind_ConstantBuffer | Bind_ShaderResource | Bind_UnorderedAccess;
constexpr std::uint32_t kKnownCpuAccess = CpuAccess_Write | CpuAccess_Read;
// 4096 registers of 16 bytes, 65536 bytes in all.
constexpr std::uint32_t kMaxConstantBufferBytes = 4096 * 16;
constexpr std::uint32_t kMaxStructureStride = 2048;

bool IsStructured(const BufferDesc& desc) {
    return (desc.miscFlags & Misc_BufferStructured) != 0;
}

// Shared by both view kinds: the format must match the buffer's kind and the range must fit.
std::optional<ViewRange> CheckRange(const BufferDesc& buffer, Format format,
                                    std::uint32_t firstElement, std::uint32_t numElements) {
    std::uint32_t elementSize = 0;
    if (IsStructured(buffer)) {
        // A structured buffer takes its element size from its stride, so the view must not name a
        // format of its own.
        if (format != Format::Unknown) {
            return std::nullopt;
        }
        elementSize = buffer.structureByteStride;
    } else {
        if (format != Format::R32_UInt) {
            return std::nullopt;
        }
        elementSize = 4;
    }
    // Also keeps a zero stride away from the division below. An empty view is refused, not treated
    // as the whole buffer.
    if (elementSize == 0 || numElements == 0) {
        return std::nullopt;
    }
    // Rounds down, so trailing bytes that do not fill an element are out of reach: 10 bytes of
    // 4-byte elements hold 2.
    const std::uint64_t capacity = buffer.byteWidth / elementSize;
    // Added in 64 bits because a 32-bit sum could wrap: 0xFFFFFFFF + 2 would become 1 and pass.
    if (std::uint64_t(firstElement) + numElements > capacity) {
        return std::nullopt;
    }
    return ViewRange{firstElement, numElements, elementSize};
}

} // namespace

HResult ValidateBufferDesc(const BufferDesc& desc, const void* initialData) {
    // Unknown flag bits are refused, not ignored.
    if (desc.byteWidth == 0 || (desc.bindFlags & ~kKnownBindFlags) != 0 ||
        (desc.cpuAccessFlags & ~kKnownCpuAccess) != 0 ||
        (desc.miscFlags & ~std::uint32_t(Misc_BufferStructured)) != 0) {
        return kInvalidArg;
    }
    if (IsStructured(desc)) {
        // The zero test must stay ahead of the remainder, which would otherwise divide by zero.
        if (desc.structureByteStride == 0 || desc.structureByteStride > kMaxStructureStride ||
            desc.byteWidth % desc.structureByteStride != 0) {
            return kInvalidArg;
        }
    }
    if (desc.bindFlags & Bind_ConstantBuffer) {
        // A constant buffer is nothing else, and comes in whole 16-byte registers.
        if (desc.bindFlags != Bind_ConstantBuffer || IsStructured(desc) ||
            desc.byteWidth % 16 != 0 || desc.byteWidth > kMaxConstantBufferBytes) {
            return kInvalidArg;
        }
    }
    switch (desc.usage) {
    case Usage::Default:
        return kOk;
    case Usage::Immutable:
        // Contents must be given at creation, and no CPU access may be asked for.
        return (initialData != nullptr && desc.cpuAccessFlags == 0) ? kOk : kInvalidArg;
    case Usage::Dynamic:
        return desc.cpuAccessFlags == CpuAccess_Write ? kOk : kInvalidArg;
    case Usage::Staging:
        // Staging buffers cannot be bound, so they must have some CPU access.
        return (desc.bindFlags == 0 && desc.cpuAccessFlags != 0) ? kOk : kInvalidArg;
    }
    // Reached only when `usage` holds a value outside the cases above.
    return kInvalidArg;
}

std::optional<ViewRange> CheckShaderResourceView(const BufferDesc& buffer,
                                                 const ShaderResourceViewDesc& view) {
    if ((buffer.bindFlags & Bind_ShaderResource) == 0 ||
        view.viewDimension != SrvDimension::BufferEx || view.flags != 0) {
        return std::nullopt;
    }
    return CheckRange(buffer, view.format, view.firstElement, view.numElements);
}

std::optional<ViewRange> CheckUnorderedAccessView(const BufferDesc& buffer,
                                                  const UnorderedAccessViewDesc& view) {
    if ((buffer.bindFlags & Bind_UnorderedAccess) == 0 ||
        view.viewDimension != UavDimension::Buffer || view.flags != 0) {
        return std::nullopt;
    }
    return CheckRange(buffer, view.format, view.firstElement, view.numElements);
}

bool MapAllowed(const BufferDesc& desc, MapType type) {
    const bool canRead = (desc.cpuAccessFlags & CpuAccess_Read) != 0;
    const bool canWrite = (desc.cpuAccessFlags & CpuAccess_Write) != 0;
    switch (type) {
    case MapType::Read:
        return canRead;
    case MapType::Write:
        return canWrite;
    case MapType::ReadWrite:
        return canRead && canWrite;
    case MapType::WriteDiscard:
        // Write access alone is not enough: a staging buffer with CpuAccess_Write can be mapped
        // with Write but not with WriteDiscard.
        return canWrite && desc.usage == Usage::Dynamic;
    }
    return false;
}

} // namespace vc::detail
