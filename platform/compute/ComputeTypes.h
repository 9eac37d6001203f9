#pragma once
// Result codes, flags and resource descriptions of the compute device. The values are those of
// the graphics API the plug-in was written for, so code and messages carry over unchanged.

#include <cstdint>

namespace vc {

using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1; // a success code other than kOk
inline constexpr HResult kFail = HResult(0x80004005u);
inline constexpr HResult kInvalidArg = HResult(0x80070057u);
inline constexpr HResult kOutOfMemory = HResult(0x8007000Eu);
inline constexpr HResult kUnsupported = HResult(0x887A0004u);
inline bool Succeeded(HResult r) {
    return r >= 0;
}

enum class FeatureLevel : std::uint32_t {
    Level_10_0 = 0xa000,
    Level_11_0 = 0xb000,
    Level_11_1 = 0xb100
};
enum class Usage : std::uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };
enum BindFlag : std::uint32_t {
    Bind_ConstantBuffer = 0x4,
    Bind_ShaderResource = 0x8,
    Bind_UnorderedAccess = 0x80
};
enum CpuAccessFlag : std::uint32_t { CpuAccess_Write = 0x10000, CpuAccess_Read = 0x20000 };
enum MiscFlag : std::uint32_t { Misc_BufferStructured = 0x40 };
enum class Format : std::uint32_t { Unknown = 0, R32_UInt = 42 };
enum class SrvDimension : std::uint32_t { BufferEx = 11 };
enum class UavDimension : std::uint32_t { Buffer = 1 };
enum class MapType : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4 };

struct BufferDesc {
    std::uint32_t byteWidth;
    Usage usage;
    std::uint32_t bindFlags;
    std::uint32_t cpuAccessFlags;
    std::uint32_t miscFlags;
    std::uint32_t structureByteStride;
};

struct ShaderResourceViewDesc {
    Format format;
    SrvDimension viewDimension;
    std::uint32_t firstElement;
    std::uint32_t numElements;
    std::uint32_t flags;
};

struct UnorderedAccessViewDesc {
    Format format;
    UavDimension viewDimension;
    std::uint32_t firstElement;
    std::uint32_t numElements;
    std::uint32_t flags;
};

struct MappedSubresource {
    void* pData;
    std::uint32_t rowPitch;
    std::uint32_t depthPitch;
};

// The optional byte range of UpdateSubresource: for a buffer only [left, right) counts; the
// other fields must be top = front = 0 and bottom = back = 1.
struct Box {
    std::uint32_t left, top, front, right, bottom, back;
};

} // namespace vc
