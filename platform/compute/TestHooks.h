#pragma once
// Test hooks: make the device fail on purpose so that every failure path of a caller can be
// exercised. Process-wide; tests reset them when they are done.

#include "platform/compute/ComputeTypes.h"

#include <functional>
#include <string_view>

namespace vc {

class Buffer;

namespace testing {

struct Hooks {
    FeatureLevel maxSupportedLevel = FeatureLevel::Level_11_1;
    bool failDeviceCreation = false;                           // CreateDevice fails (kFail)
    std::function<bool(const BufferDesc&)> failBufferCreation; // true: kOutOfMemory
    std::function<bool(const Buffer&, MapType)> failMap;       // true: Map fails (kFail)
    std::function<bool(std::string_view programName)> failShaderCreation; // true: kFail
    std::function<bool(const Buffer&)> failViewCreation; // true: view creation kOutOfMemory
};

Hooks& GetHooks();
void ResetHooks();

} // namespace testing
} // namespace vc
