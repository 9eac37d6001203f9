#pragma once
// A bound array as a kernel sees it: the pointer and its element count, kept together so that
// no index can be checked against another array's count. Indexing is checked against the count
// in debug and sanitizer builds (VELTRANE_CHECKED_ARRAYS), where an index the records promise
// to be in range is a fault worth stopping at; release builds index the pointer directly, so the
// walk's hot loops cost what raw pointers cost and add the same bits.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#if !defined(NDEBUG) && !defined(VELTRANE_CHECKED_ARRAYS)
#define VELTRANE_CHECKED_ARRAYS 1
#endif

template <class T>
class KernelArray {
public:
    constexpr KernelArray() = default;
    constexpr KernelArray(T* data, std::uint32_t size) : data_(data), size_(data ? size : 0) {}
    // A writable array is also a readable one.
    template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
    constexpr KernelArray(const KernelArray<U>& other) : data_(other.data()), size_(other.size()) {}

    T* data() const { return data_; }
    std::uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    explicit operator bool() const { return data_ != nullptr; }

    T& operator[](std::uint64_t index) const {
#ifdef VELTRANE_CHECKED_ARRAYS
        if (index >= size_) {
            std::fprintf(stderr, "kernel array index %llu out of range (%u elements)\n",
                         static_cast<unsigned long long>(index), static_cast<unsigned>(size_));
            std::abort();
        }
#endif
        return data_[index];
    }

    // The element, or a zero one where the index is past the end: reads by indices that come
    // from the dispatch or the level's counts behave as a GPU's reads of a bound buffer do.
    std::remove_const_t<T> ReadOrZero(std::uint64_t index) const {
        if (index >= size_) {
            return {};
        }
        return data_[index];
    }

private:
    T* data_ = nullptr;
    std::uint32_t size_ = 0;
};

// A view of a whole container that keeps its elements in one block (std::vector and the like),
// for the code that binds arrays to the kernels.
template <class Container>
auto ArrayView(Container& container) {
    using Element = std::remove_pointer_t<decltype(container.data())>;
    return KernelArray<Element>(container.data(), static_cast<std::uint32_t>(container.size()));
}
