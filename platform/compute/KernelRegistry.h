#pragma once
// Device-internal side of the kernel program registry.

#include "platform/compute/KernelProgram.h"

#include <optional>
#include <string>
#include <string_view>

namespace vc::detail {

// The program name a bytecode blob carries, or nothing for a null, empty or garbled blob.
std::optional<std::string> ParseKernelBytecode(const void* bytecode, std::size_t length);

// The program registered under a name (its name field null), or nothing.
std::optional<KernelProgram> FindKernelProgram(std::string_view name);

} // namespace vc::detail
