// gfx/Ref.h
// Ref<T>: holds one reference to a runtime object and releases it on every path.
#pragma once

template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : ptr(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }

    // For Create...(..., ref.Out()) on an empty Ref.
    T** Out() {
        Reset();
        return &ptr;
    }
    T* Get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    T* Detach() {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }
    void Reset() {
        if (ptr) ptr->Release();
        ptr = nullptr;
    }

private:
    T* ptr = nullptr;
};
