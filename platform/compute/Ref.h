#pragma once
// Owning smart pointer for the device's reference-counted objects: holds one reference and
// releases it when it lets go. Construction from a raw pointer adds a reference; Attach takes
// over one that the caller already owns.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace vc {

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : p_(p) { AddRefIfAny(); }
    Ref(const Ref& other) noexcept : p_(other.p_) { AddRefIfAny(); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
    noexcept : p_(other.Get()) { AddRefIfAny(); }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~Ref() { Reset(); }

    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    Ref& operator=(T* p) noexcept { return *this = Ref(p); }
    Ref& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The address of the held pointer, for creation functions; it keeps what is held.
    T** GetAddressOf() noexcept { return &p_; }
    T* const* GetAddressOf() const noexcept { return &p_; }
    // Releases what is held first, then gives the address to be filled.
    T** ReleaseAndGetAddressOf() noexcept {
        Reset();
        return &p_;
    }

    void Reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) {
            p->Release();
        }
    }
    // Takes ownership of a reference the caller holds (no AddRef); what was held is released.
    void Attach(T* p) noexcept {
        Reset();
        p_ = p;
    }
    // Gives up ownership without releasing.
    T* Detach() noexcept { return std::exchange(p_, nullptr); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void AddRefIfAny() noexcept {
        if (p_) {
            p_->AddRef();
        }
    }

    T* p_ = nullptr;
};

} // namespace vc
