#pragma once
// The compute device: reference-counted objects in the manner of a GPU API, with buffers whose
// bytes live in host memory and kernels that are C++ functions (see KernelProgram.h).
//
// Rules kept by the device, as a debug runtime would:
// - Creation functions check their descriptions and return kInvalidArg (and set *out to null)
//   for anything malformed; test hooks (TestHooks.h) can make them fail on purpose.
// - Views and bindings hold references to what they name.
// - Binding a buffer for writing (u0/u1) removes it from the read slots (t0..t7); binding a
//   buffer for reading while it is bound for writing leaves that read slot empty.
// - Dispatch, Copy, Clear and UpdateSubresource do nothing while a buffer they would touch is
//   mapped; Dispatch does nothing without a kernel.
// - Work runs at once on the calling thread (using the worker threads for a dispatch); Flush has
//   nothing to wait for.

#include "platform/compute/ComputeTypes.h"
#include "platform/compute/KernelProgram.h"
#include "platform/compute/Ref.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vc {

class DeviceContext;

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t AddRef();
    std::uint32_t Release(); // deletes the object when the count reaches 0

protected:
    Object() = default; // the count starts at 1: the creator's reference
    virtual ~Object();

private:
    std::atomic<std::uint32_t> refs_{1};
};

class Buffer final : public Object {
public:
    void GetDesc(BufferDesc* out) const;
    void SetDebugName(std::string name);
    const std::string& DebugName() const;

private:
    friend class Device;
    friend class DeviceContext;
    friend class ShaderResourceView;
    friend class UnorderedAccessView;

    Buffer(const BufferDesc& desc, const void* initialData);
    ~Buffer() override;

    BufferDesc desc_;
    std::unique_ptr<std::byte[]> bytes_; // zero-initialised unless initial data was given
    bool mapped_ = false;
    std::string name_;
};

// A range of a buffer's elements, as the kernels see it.
struct ViewRange {
    std::uint32_t firstElement;
    std::uint32_t numElements;
    std::uint32_t elementSize;
};

class ShaderResourceView final : public Object {
private:
    friend class Device;
    friend class DeviceContext;

    ShaderResourceView(Buffer* buffer, ViewRange range);
    ~ShaderResourceView() override;

    Ref<Buffer> buffer_;
    ViewRange range_;
};

class UnorderedAccessView final : public Object {
private:
    friend class Device;
    friend class DeviceContext;

    UnorderedAccessView(Buffer* buffer, ViewRange range, Format format);
    ~UnorderedAccessView() override;

    Ref<Buffer> buffer_;
    ViewRange range_;
    Format format_;
};

class ComputeShader final : public Object {
public:
    std::string_view ProgramName() const { return name_; }

private:
    friend class Device;
    friend class DeviceContext;

    ComputeShader(std::string name, KernelGroupFn run, KernelPrepareFn prepare);
    ~ComputeShader() override;

    std::string name_;
    KernelGroupFn run_;
    KernelPrepareFn prepare_;
};

class Device final : public Object {
public:
    HResult CreateBuffer(const BufferDesc* desc, const void* initialData /*nullable*/,
                         Buffer** out);
    HResult CreateShaderResourceView(Buffer* buffer, const ShaderResourceViewDesc* desc,
                                     ShaderResourceView** out);
    HResult CreateUnorderedAccessView(Buffer* buffer, const UnorderedAccessViewDesc* desc,
                                      UnorderedAccessView** out);
    HResult CreateComputeShader(const void* bytecode, std::size_t length,
                                void* classLinkage /*must be null*/, ComputeShader** out);
    FeatureLevel GetFeatureLevel() const;

private:
    friend HResult CreateDevice(const FeatureLevel*, std::uint32_t, std::uint32_t, Device**,
                                FeatureLevel*, DeviceContext**);

    explicit Device(FeatureLevel level);
    ~Device() override;

    FeatureLevel level_;
};

class GroupRunner; // runs the groups of a dispatch on the worker threads

class DeviceContext final : public Object {
public:
    void CSSetShader(ComputeShader* shader);
    // Slots outside b0, t0..t7, u0..u1 make the whole call do nothing; a null array empties the
    // named slots.
    void CSSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count, Buffer* const* buffers);
    void CSSetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                              ShaderResourceView* const* views);
    void CSSetUnorderedAccessViews(std::uint32_t startSlot, std::uint32_t count,
                                   UnorderedAccessView* const* views,
                                   const std::uint32_t* initialCounts /*nullable, ignored*/);
    void Dispatch(std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ);
    HResult Map(Buffer* buffer, std::uint32_t subresource, MapType type, std::uint32_t mapFlags,
                MappedSubresource* out);
    void Unmap(Buffer* buffer, std::uint32_t subresource);
    void CopyResource(Buffer* dst, Buffer* src);
    // On a structured view word k of every element gets the bits of values[k % 4]; on a plain
    // 32-bit view the float clear does nothing (there is no float format to convert to).
    void ClearUnorderedAccessViewFloat(UnorderedAccessView* uav, const float values[4]);
    // Every 32-bit word of the view's range gets values[0].
    void ClearUnorderedAccessViewUint(UnorderedAccessView* uav, const std::uint32_t values[4]);
    // box: null for the whole buffer, else a vc::Box byte range (not allowed for constant
    // buffers). The pitches are ignored for buffers.
    void UpdateSubresource(Buffer* dst, std::uint32_t subresource, const void* box,
                           const void* data, std::uint32_t rowPitch, std::uint32_t depthPitch);
    void Flush();

    // Watches this context's dispatches (KernelProgram.h); an empty observer removes it. The
    // interval is the least time between two reports while the groups run (zero: after every
    // group).
    void SetDispatchObserver(DispatchObserver observer,
                             std::chrono::milliseconds interval = std::chrono::milliseconds(50));
    // Dispatches that the dispatch observer cancelled on this context so far.
    std::uint64_t CancelledDispatches() const { return cancelledDispatches_; }

private:
    friend HResult CreateDevice(const FeatureLevel*, std::uint32_t, std::uint32_t, Device**,
                                FeatureLevel*, DeviceContext**);

    DeviceContext();
    ~DeviceContext() override;

    bool AnyBoundBufferMapped() const;
    KernelBindings CurrentBindings() const;

    Ref<ComputeShader> shader_;
    Ref<Buffer> constants_[kConstantBufferSlots];
    Ref<ShaderResourceView> srv_[kShaderResourceSlots];
    Ref<UnorderedAccessView> uav_[kUnorderedAccessSlots];
    std::unique_ptr<GroupRunner> runner_;
    DispatchObserver observer_;
    std::chrono::milliseconds reportInterval_{50};
    std::uint64_t cancelledDispatches_ = 0;
};

// sdkVersion is accepted and ignored. Takes the first requested level that the device supports
// (null or zero levels: 11.0, then 10.0); fails with kUnsupported, creating nothing, when none is
// supported. The supported maximum is 11.1 unless a test hook lowers it. With both device and
// context null it only checks and returns kFalse.
HResult CreateDevice(const FeatureLevel* levels, std::uint32_t levelCount, std::uint32_t sdkVersion,
                     Device** device, FeatureLevel* chosenLevel, DeviceContext** context);

} // namespace vc
