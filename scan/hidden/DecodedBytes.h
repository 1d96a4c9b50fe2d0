// Decoded bytes held in memory, read as a file is: what a project's readers take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "scan/os/ByteSource.h"

class DecodedBytes final : public os::ByteSource {
 public:
  explicit DecodedBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> CurrentSize() override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;

 private:
  std::span<const unsigned char> bytes_;
};
