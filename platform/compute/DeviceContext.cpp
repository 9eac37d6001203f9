// The immediate context: bindings, dispatch, mapping, copies and clears.

#include "platform/compute/Device.h"
#include "platform/compute/GroupRunner.h"
#include "platform/compute/TestHooks.h"
#include "platform/compute/Validation.h"

#include <cstring>

namespace vc {
namespace {

// Holds the bound kernel, buffers and views and carries out work directly on the buffers' host
// memory. The setters fill slots that stay bound from one dispatch to the next; Dispatch turns
// them into raw pointers, lets the kernel prepare shared data and hands both to the group runner.
// The mapped_ flag of each buffer ties the calls together: Map sets it, Unmap clears it, and
// dispatches, copies, clears and updates are dropped while it is set on a buffer they use. Dropped
// calls report nothing, as these functions return void.
constexpr std::uint32_t kMapDoNotWait = 0x100000;

// Subtracting instead of adding keeps a huge count from wrapping round to a small sum. With 8
// slots, start 6 and count 2 pass, while count 3 fails because only 2 slots remain. The first test
// must come first, or the subtraction could itself wrap.
bool SlotsInRange(std::uint32_t startSlot, std::uint32_t count, std::uint32_t slots) {
    return startSlot < slots && count <= slots - startSlot;
}

} // namespace

DeviceContext::DeviceContext() : runner_(std::make_unique<GroupRunner>()) {}
// Defined here because Device.h only declares GroupRunner, and destroying the unique_ptr to it
// needs the complete type.
DeviceContext::~DeviceContext() = default;

void DeviceContext::CSSetShader(ComputeShader* shader) {
    shader_ = shader;
}

void DeviceContext::CSSetConstantBuffers(std::uint32_t startSlot, std::uint32_t count,
                                         Buffer* const* buffers) {
    if (!SlotsInRange(startSlot, count, kConstantBufferSlots)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Buffer* buffer = buffers ? buffers[i] : nullptr;
        // Only a constant buffer can sit in a constant slot.
        if (buffer && (buffer->desc_.bindFlags & Bind_ConstantBuffer) == 0) {
            // The slot is still written below, so a rejected buffer empties it instead of leaving
            // the previous one bound.
            buffer = nullptr;
        }
        constants_[startSlot + i] = buffer;
    }
}

void DeviceContext::CSSetShaderResources(std::uint32_t startSlot, std::uint32_t count,
                                         ShaderResourceView* const* views) {
    if (!SlotsInRange(startSlot, count, kShaderResourceSlots)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        ShaderResourceView* view = views ? views[i] : nullptr;
        if (view) {
            // A buffer bound for writing cannot be read in the same dispatch.
            for (const auto& uav : uav_) {
                // Buffers are compared, not element ranges, so two views of separate parts of one
                // buffer conflict as well.
                if (uav && uav->buffer_ == view->buffer_) {
                    view = nullptr;
                    break;
                }
            }
        }
        srv_[startSlot + i] = view;
    }
}

void DeviceContext::CSSetUnorderedAccessViews(std::uint32_t startSlot, std::uint32_t count,
                                              UnorderedAccessView* const* views,
                                              const std::uint32_t* /*initialCounts*/) {
    if (!SlotsInRange(startSlot, count, kUnorderedAccessSlots)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        UnorderedAccessView* view = views ? views[i] : nullptr;
        if (view) {
            // All read slots are searched without stopping at the first match, since one buffer
            // can sit in several of them through different views. Together with the test in
            // CSSetShaderResources this lets the write binding win whichever is set first.
            for (auto& srv : srv_) {
                if (srv && srv->buffer_ == view->buffer_) {
                    srv.Reset();
                }
            }
        }
        uav_[startSlot + i] = view;
    }
}

bool DeviceContext::AnyBoundBufferMapped() const {
    for (const auto& cb : constants_) {
        if (cb && cb->mapped_) {
            return true;
        }
    }
    for (const auto& srv : srv_) {
        if (srv && srv->buffer_->mapped_) {
            return true;
        }
    }
    for (const auto& uav : uav_) {
        if (uav && uav->buffer_->mapped_) {
            return true;
        }
    }
    return false;
}

// The pointers are borrowed from the bound buffers and stay valid only while the slots keep their
// references. Each view's pointer already includes its first element: firstElement 3 with
// elementSize 16 starts 48 bytes into the buffer. Empty slots keep the zero values of the
// initialiser.
KernelBindings DeviceContext::CurrentBindings() const {
    KernelBindings bindings{};
    for (std::uint32_t i = 0; i < kShaderResourceSlots; ++i) {
        if (const auto& srv = srv_[i]) {
            const ViewRange& r = srv->range_;
            bindings.srv[i] = {srv->buffer_->bytes_.get() +
                                   std::size_t(r.firstElement) * r.elementSize,
                               r.numElements, r.elementSize};
        }
    }
    for (std::uint32_t i = 0; i < kUnorderedAccessSlots; ++i) {
        if (const auto& uav = uav_[i]) {
            const ViewRange& r = uav->range_;
            bindings.uav[i] = {uav->buffer_->bytes_.get() +
                                   std::size_t(r.firstElement) * r.elementSize,
                               r.numElements, r.elementSize};
        }
    }
    if (const auto& cb = constants_[0]) {
        bindings.constants = cb->bytes_.get();
        bindings.constantsSize = cb->desc_.byteWidth;
    }
    return bindings;
}

void DeviceContext::Dispatch(std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ) {
    // Like a debug runtime, a dispatch that cannot run safely is dropped.
    if (!shader_ || AnyBoundBufferMapped()) {
        return;
    }
    KernelBindings bindings = CurrentBindings();
    // Owns what the kernel prepared, while bindings.prepared is only a plain pointer to it. It
    // must therefore stay in scope until Run has returned.
    std::shared_ptr<const void> prepared;
    // Widened to 64 bits before multiplying, so that 65536 x 65536 x 1 groups do not wrap to 0 and
    // skip the preparation. With a zero group count there is nothing to prepare for.
    if (shader_->prepare_ != nullptr && std::uint64_t(groupsX) * groupsY * groupsZ != 0) {
        prepared = shader_->prepare_(bindings);
        bindings.prepared = prepared.get();
    }
    const GroupRunner::Watch watch{observer_ ? &observer_ : nullptr, reportInterval_};
    // A false result means that the observer cancelled the dispatch.
    if (!runner_->Run(shader_->ProgramName(), shader_->run_, bindings, groupsX, groupsY, groupsZ,
                      watch)) {
        ++cancelledDispatches_;
    }
}

void DeviceContext::SetDispatchObserver(DispatchObserver observer,
                                        std::chrono::milliseconds interval) {
    observer_ = std::move(observer);
    reportInterval_ = interval;
}

HResult DeviceContext::Map(Buffer* buffer, std::uint32_t subresource, MapType type,
                           std::uint32_t mapFlags, MappedSubresource* out) {
    // Cleared before any check, so after a failure the caller finds a null pointer and not an old
    // mapping.
    if (out) {
        *out = MappedSubresource{nullptr, 0, 0};
    }
    if (buffer == nullptr || out == nullptr || subresource != 0 ||
        (mapFlags & ~kMapDoNotWait) != 0 || !detail::MapAllowed(buffer->desc_, type)) {
        return kInvalidArg;
    }
    // A buffer has one flag and no count, so a second Map fails until Unmap is called.
    if (buffer->mapped_) {
        return kFail;
    }
    const auto& hooks = testing::GetHooks();
    if (hooks.failMap && hooks.failMap(*buffer, type)) {
        return kFail;
    }
    // The caller gets the buffer's own memory, not a copy: writes land at once, and the old
    // contents remain visible even for WriteDiscard.
    buffer->mapped_ = true;
    *out =
        MappedSubresource{buffer->bytes_.get(), buffer->desc_.byteWidth, buffer->desc_.byteWidth};
    return kOk;
}

void DeviceContext::Unmap(Buffer* buffer, std::uint32_t subresource) {
    if (buffer && subresource == 0) {
        buffer->mapped_ = false;
    }
}

// Only whole buffers of equal size are copied. Copying a buffer onto itself is refused too, as
// memcpy must not be given overlapping ranges.
void DeviceContext::CopyResource(Buffer* dst, Buffer* src) {
    if (dst == nullptr || src == nullptr || dst == src || dst->mapped_ || src->mapped_ ||
        dst->desc_.usage == Usage::Immutable || dst->desc_.byteWidth != src->desc_.byteWidth) {
        return;
    }
    std::memcpy(dst->bytes_.get(), src->bytes_.get(), dst->desc_.byteWidth);
}

void DeviceContext::ClearUnorderedAccessViewFloat(UnorderedAccessView* uav, const float values[4]) {
    if (uav == nullptr || values == nullptr || uav->buffer_->mapped_ ||
        uav->format_ != Format::Unknown) {
        return;
    }
    const ViewRange& r = uav->range_;
    std::byte* element = uav->buffer_->bytes_.get() + std::size_t(r.firstElement) * r.elementSize;
    // The pattern restarts with each element: at 24 bytes an element has 6 words, which take
    // values 0, 1, 2, 3, 0, 1, and the next element begins again with values[0].
    const std::uint32_t words = r.elementSize / 4;
    for (std::uint32_t e = 0; e < r.numElements; ++e, element += r.elementSize) {
        for (std::uint32_t k = 0; k < words; ++k) {
            std::memcpy(element + 4 * k, &values[k % 4], 4);
        }
    }
}

void DeviceContext::ClearUnorderedAccessViewUint(UnorderedAccessView* uav,
                                                 const std::uint32_t values[4]) {
    if (uav == nullptr || values == nullptr || uav->buffer_->mapped_) {
        return;
    }
    const ViewRange& r = uav->range_;
    std::byte* begin = uav->buffer_->bytes_.get() + std::size_t(r.firstElement) * r.elementSize;
    // Elements do not matter here, so the range is filled as one run of words: 10 elements of 24
    // bytes make 60 words. The format is not tested, as raw bits need no conversion.
    const std::size_t words = std::size_t(r.numElements) * r.elementSize / 4;
    for (std::size_t k = 0; k < words; ++k) {
        std::memcpy(begin + 4 * k, &values[0], 4);
    }
}

void DeviceContext::UpdateSubresource(Buffer* dst, std::uint32_t subresource, const void* box,
                                      const void* data, std::uint32_t /*rowPitch*/,
                                      std::uint32_t /*depthPitch*/) {
    // Immutable and dynamic buffers are refused, which leaves default and staging ones as targets.
    if (dst == nullptr || data == nullptr || subresource != 0 || dst->mapped_ ||
        dst->desc_.usage == Usage::Immutable || dst->desc_.usage == Usage::Dynamic) {
        return;
    }
    if (box == nullptr) {
        std::memcpy(dst->bytes_.get(), data, dst->desc_.byteWidth);
        return;
    }
    const Box& b = *static_cast<const Box*>(box);
    // A constant buffer is only ever replaced whole.
    if ((dst->desc_.bindFlags & Bind_ConstantBuffer) != 0 || b.left >= b.right ||
        b.right > dst->desc_.byteWidth || b.top != 0 || b.bottom != 1 || b.front != 0 ||
        b.back != 1) {
        return;
    }
    // The box shifts only the destination; data points at the first byte to copy. A box from 16 to
    // 48 copies the first 32 bytes of data to offset 16. Empty and reversed ranges were refused
    // above, so the subtraction cannot wrap.
    std::memcpy(dst->bytes_.get() + b.left, data, b.right - b.left);
}

void DeviceContext::Flush() {}

} // namespace vc
