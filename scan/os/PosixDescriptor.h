// How the POSIX file and folder layers call the system: every call retried on EINTR, every
// descriptor owned by an object that closes it. Shared by those layers only.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace os {

// Calls `call` again while it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

// Owns a descriptor and closes it; a read-only close has nothing to lose. Never retried on
// EINTR: Linux has closed the descriptor even then.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  OwnedDescriptor(OwnedDescriptor&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)) {}
  OwnedDescriptor& operator=(OwnedDescriptor&&) = delete;
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }

  [[nodiscard]] int Get() const noexcept { return descriptor_; }
  // Gives the descriptor up to what closes it from now on (such as a folder's stream).
  void Release() noexcept { descriptor_ = -1; }

 private:
  int descriptor_;  // -1 once handed on
};

}  // namespace os
