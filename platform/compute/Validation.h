#pragma once
// The checks a debug runtime makes on resource descriptions and map requests. Pure functions
// of the descriptions, so they are easy to test on their own.

#include "platform/compute/ComputeTypes.h"
#include "platform/compute/Device.h"

#include <optional>

namespace vc::detail {

// kOk or kInvalidArg.
HResult ValidateBufferDesc(const BufferDesc& desc, const void* initialData);

// The element range a view would cover, or nothing when the description does not fit the
// buffer.
std::optional<ViewRange> CheckShaderResourceView(const BufferDesc& buffer,
                                                 const ShaderResourceViewDesc& view);
std::optional<ViewRange> CheckUnorderedAccessView(const BufferDesc& buffer,
                                                  const UnorderedAccessViewDesc& view);

// Whether the buffer's usage and CPU access allow this kind of mapping.
bool MapAllowed(const BufferDesc& desc, MapType type);

} // namespace vc::detail
