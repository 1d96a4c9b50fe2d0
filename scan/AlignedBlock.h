// A block of memory aligned to a page: the kernel copies file data into such memory several times
// faster than into memory that has only malloc's alignment.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

class AlignedBlock {
 public:
  static constexpr std::align_val_t Alignment{4096};

  explicit AlignedBlock(std::size_t size)
      : bytes_(static_cast<unsigned char*>(::operator new(size, Alignment))), size_(size) {}

  [[nodiscard]] unsigned char* Data() const { return bytes_.get(); }
  [[nodiscard]] std::size_t Size() const { return size_; }

 private:
  struct Release {
    void operator()(unsigned char* bytes) const { ::operator delete(bytes, Alignment); }
  };
  std::unique_ptr<unsigned char, Release> bytes_;
  std::size_t size_;
};
