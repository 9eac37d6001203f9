// Device creation and the device's creation functions.

#include "platform/compute/Device.h"

#include "platform/compute/GroupRunner.h"
#include "platform/compute/KernelRegistry.h"
#include "platform/compute/TestHooks.h"
#include "platform/compute/Validation.h"

#include <new>

namespace vc {
namespace {

// Makes devices, contexts, buffers, views and shaders, each through the same sequence: clear the
// out-pointer, check the arguments, let a test hook fail the call on purpose, and only then
// allocate. Because the checks come before the hooks, malformed input reports its own error even
// while a hook is set. Calls given nowhere to store an object become dry runs that end in kFalse,
// which Succeeded accepts although nothing was made. A new object starts with one reference, which
// belongs to the caller.
bool IsKnownLevel(FeatureLevel level) {
    return level == FeatureLevel::Level_10_0 || level == FeatureLevel::Level_11_0 ||
           level == FeatureLevel::Level_11_1;
}

// Creation functions clear the out-pointer first, so a failure never leaves a stale value.
template <class T>
void ClearOut(T** out) {
    if (out) {
        *out = nullptr;
    }
}

} // namespace

Device::Device(FeatureLevel level) : level_(level) {}
Device::~Device() = default;

FeatureLevel Device::GetFeatureLevel() const {
    return level_;
}

HResult Device::CreateBuffer(const BufferDesc* desc, const void* initialData, Buffer** out) {
    ClearOut(out);
    if (desc == nullptr) {
        return kInvalidArg;
    }
    if (const HResult check = detail::ValidateBufferDesc(*desc, initialData); check != kOk) {
        return check;
    }
    const auto& hooks = testing::GetHooks();
    if (hooks.failBufferCreation && hooks.failBufferCreation(*desc)) {
        return kOutOfMemory;
    }
    if (out == nullptr) {
        return kFalse; // the description was only checked
    }
    // An allocation failure becomes a result code here; *out keeps the null from ClearOut, since
    // it is assigned only after construction succeeds.
    try {
        *out = new Buffer(*desc, initialData);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kOk;
}

namespace {

// The steps both kinds of view share: arguments, the description against the buffer, the
// failure hook, then the view itself from the checked range.
template <class View, class Desc, class Check, class Make>
HResult CreateView(Buffer* buffer, const Desc* desc, View** out, Check check, Make make) {
    ClearOut(out);
    if (buffer == nullptr || desc == nullptr) {
        return kInvalidArg;
    }
    BufferDesc bufferDesc{};
    buffer->GetDesc(&bufferDesc);
    // The context later computes addresses from this range without checking it again, so make must
    // only receive a range that passed here.
    const auto range = check(bufferDesc, *desc);
    if (!range) {
        return kInvalidArg;
    }
    const auto& hooks = testing::GetHooks();
    if (hooks.failViewCreation && hooks.failViewCreation(*buffer)) {
        return kOutOfMemory;
    }
    if (out == nullptr) {
        return kFalse;
    }
    *out = make(*range);
    return kOk;
}

} // namespace

HResult Device::CreateShaderResourceView(Buffer* buffer, const ShaderResourceViewDesc* desc,
                                         ShaderResourceView** out) {
    return CreateView(buffer, desc, out, detail::CheckShaderResourceView,
                      [&](const auto& range) { return new ShaderResourceView(buffer, range); });
}

HResult Device::CreateUnorderedAccessView(Buffer* buffer, const UnorderedAccessViewDesc* desc,
                                          UnorderedAccessView** out) {
    return CreateView(buffer, desc, out, detail::CheckUnorderedAccessView, [&](const auto& range) {
        // A write view also keeps its format, because ClearUnorderedAccessViewFloat refuses views
        // whose format is not Unknown.
        return new UnorderedAccessView(buffer, range, desc->format);
    });
}

HResult Device::CreateComputeShader(const void* bytecode, std::size_t length, void* classLinkage,
                                    ComputeShader** out) {
    ClearOut(out);
    if (classLinkage != nullptr) {
        return kInvalidArg;
    }
    // What is used of the bytecode is a kernel name; the code to run is the C++ function
    // registered under it. Unparsable bytes and an unknown name both give kInvalidArg.
    const auto name = detail::ParseKernelBytecode(bytecode, length);
    if (!name) {
        return kInvalidArg;
    }
    const std::optional<KernelProgram> program = detail::FindKernelProgram(*name);
    if (!program) {
        return kInvalidArg;
    }
    const auto& hooks = testing::GetHooks();
    if (hooks.failShaderCreation && hooks.failShaderCreation(*name)) {
        return kFail;
    }
    if (out == nullptr) {
        return kFalse;
    }
    *out = new ComputeShader(*name, program->run, program->prepare);
    return kOk;
}

HResult CreateDevice(const FeatureLevel* levels, std::uint32_t levelCount,
                     std::uint32_t /*sdkVersion*/, Device** device, FeatureLevel* chosenLevel,
                     DeviceContext** context) {
    ClearOut(device);
    ClearOut(context);
    static constexpr FeatureLevel kDefaultLevels[] = {FeatureLevel::Level_11_0,
                                                      FeatureLevel::Level_10_0};
    if (levels == nullptr || levelCount == 0) {
        levels = kDefaultLevels;
        levelCount = 2;
    }
    // The whole list is checked first, so one unknown level fails the call even when an earlier
    // entry could have been chosen.
    for (std::uint32_t i = 0; i < levelCount; ++i) {
        if (!IsKnownLevel(levels[i])) {
            return kInvalidArg;
        }
    }
    const auto& hooks = testing::GetHooks();
    if (hooks.failDeviceCreation) {
        return kFail;
    }
    // The caller's order decides, not the highest level. With a maximum of 0xa000 the default list
    // skips 0xb000 and settles on 0xa000; a list of 10.0 then 11.0 gives 10.0 even where 11.0 is
    // supported.
    const FeatureLevel* chosen = nullptr;
    for (std::uint32_t i = 0; i < levelCount && chosen == nullptr; ++i) {
        if (std::uint32_t(levels[i]) <= std::uint32_t(hooks.maxSupportedLevel)) {
            chosen = &levels[i];
        }
    }
    if (chosen == nullptr) {
        return kUnsupported;
    }
    // Written before the dry-run exit below, so a caller can ask for the level without making
    // anything. The failures above leave it untouched.
    if (chosenLevel) {
        *chosenLevel = *chosen;
    }
    if (device == nullptr && context == nullptr) {
        return kFalse; // only checked that the device could be made
    }
    if (device) {
        *device = new Device(*chosen);
    }
    if (context) {
        *context = new DeviceContext();
    }
    return kOk;
}

} // namespace vc
