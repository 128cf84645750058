#pragma once

#include <utility>

namespace zel::platform::av {

/// How a reference of type `T` is taken and dropped. The specialisations bring GStreamer's
/// headers and live in GstRefTraits.hpp: a header may hold a `GstRef` member with only this
/// one included, while the file that takes or drops the references includes the traits.
template <typename T> struct GstRefTraits;

/// One owned reference to a GStreamer object or mini object (element, bus, pad, stream,
/// message, caps, sample, buffer, tag list, query), dropped with the matching unref when the
/// holder goes. Move-only: a second reference is taken with `share`, never by copying.
template <typename T> class GstRef {
public:
    GstRef() = default;
    ~GstRef() { reset(); }
    GstRef(GstRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GstRef& operator=(GstRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    GstRef(const GstRef&) = delete;
    GstRef& operator=(const GstRef&) = delete;

    /// Takes over a reference the caller owns: what a function returning "transfer full"
    /// gives, or a message a bus sync handler drops.
    static GstRef adopt(T* object) { return GstRef(object); }

    /// Takes a reference of its own to an object the caller only borrows.
    static GstRef share(T* object) {
        if (object)
            GstRefTraits<T>::ref(object);
        return GstRef(object);
    }

    /// Owns a newly made GstObject. Element factories return a floating reference: this sinks
    /// it, so that ours is the one real reference and a bin or a property taking the object
    /// later adds a reference of its own instead of stealing ours. An object that is not
    /// floating gets a plain new reference.
    static GstRef sink(T* object) {
        if (object)
            GstRefTraits<T>::sink(object);
        return GstRef(object);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    /// Hands the reference to the caller, for a call that takes ownership of it.
    [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }

    void reset() {
        if (auto* object = std::exchange(object_, nullptr))
            GstRefTraits<T>::unref(object);
    }

    /// For an out parameter through which a call returns a reference to the caller.
    T** out() {
        reset();
        return &object_;
    }

private:
    explicit GstRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

} // namespace zel::platform::av
