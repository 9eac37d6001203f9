// Reference counting and the plain resource objects.

#include "platform/compute/Device.h"

#include <cstring>
#include <utility>

namespace vc {

Object::~Object() = default;

std::uint32_t Object::AddRef() {
    // fetch_add returns the old count, hence the + 1. Relaxed order is enough because the caller
    // already relies on a live object.
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t Object::Release() {
    // Release order publishes this thread's writes, and acquire order lets the thread that drops
    // the last reference see them before it deletes.
    const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    // Returns the local copy, since the object may be gone by now.
    return left;
}

// The trailing () zeroes the storage, so a buffer without initial data starts as zeros. Otherwise
// `initialData` must supply at least byteWidth bytes.
Buffer::Buffer(const BufferDesc& desc, const void* initialData)
    : desc_(desc), bytes_(new std::byte[desc.byteWidth]()) {
    if (initialData) {
        std::memcpy(bytes_.get(), initialData, desc.byteWidth);
    }
}

Buffer::~Buffer() = default;

void Buffer::GetDesc(BufferDesc* out) const {
    if (out) {
        *out = desc_;
    }
}

void Buffer::SetDebugName(std::string name) {
    name_ = std::move(name);
}

const std::string& Buffer::DebugName() const {
    return name_;
}

ShaderResourceView::ShaderResourceView(Buffer* buffer, ViewRange range)
    : buffer_(buffer), range_(range) {}

ShaderResourceView::~ShaderResourceView() = default;

UnorderedAccessView::UnorderedAccessView(Buffer* buffer, ViewRange range, Format format)
    : buffer_(buffer), range_(range), format_(format) {}

UnorderedAccessView::~UnorderedAccessView() = default;

ComputeShader::ComputeShader(std::string name, KernelGroupFn run, KernelPrepareFn prepare)
    : name_(std::move(name)), run_(run), prepare_(prepare) {}

ComputeShader::~ComputeShader() = default;

} // namespace vc
