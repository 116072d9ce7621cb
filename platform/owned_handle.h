#pragma once

#include <utility>
#include <windows.h>

namespace platform {

// Whether a handle names something: Windows' calls give nullptr or INVALID_HANDLE_VALUE for none.
inline bool IsHandle(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE;
}

// A handle that this program opened, closed once when its owner lets it go. It is closed by the
// function it was given with, which belongs to the seam that opened it: a test's seam that handed
// it out also takes it back, whatever seam is in place by then.
// Never give it GetCurrentProcess()'s pseudo-handle: that is INVALID_HANDLE_VALUE, which is none
// here, and it is never closed.
class OwnedHandle {
  public:
    using Close = decltype(&::CloseHandle);

    OwnedHandle() = default;
    OwnedHandle(HANDLE handle, Close close) : handle_(handle), close_(close) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), close_(other.close_) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this == &other) return *this;
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        close_ = other.close_;
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return IsHandle(handle_); }
    // Closes it now: a file cannot be replaced while it is open.
    void reset() {
        if (IsHandle(handle_)) close_(std::exchange(handle_, nullptr));
    }

  private:
    HANDLE handle_ = nullptr;
    Close close_ = nullptr;
};

} // namespace platform
