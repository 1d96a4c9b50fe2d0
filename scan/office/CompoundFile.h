// A small, bounded reader of a compound file's directory and of a few of its streams: what the
// engine needs to tell an encrypted Office file and to find PowerPoint's compressed project.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/os/ByteSource.h"

namespace office {

inline constexpr std::array<unsigned char, 8> CompoundSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                                   0xA1, 0xB1, 0x1A, 0xE1};

struct CompoundEntry {
  std::u16string name;
  std::uint8_t type = 0;  // 1 storage, 2 stream, 5 the root
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint32_t child = 0;
  std::uint32_t start = 0;
  std::uint64_t size = 0;
};

class CompoundFile {
 public:
  // Reads the header, the FAT, the mini FAT and the directory of the compound file `file` of
  // `size` bytes. Raises FileCorrupt where they cannot be read, EInOutError where reading fails.
  CompoundFile(os::ByteSource& file, std::uint64_t size);

  // The stream (or storage) of this name right under the root, in any case of ASCII letters.
  [[nodiscard]] std::optional<std::size_t> RootChild(std::u16string_view name) const;
  [[nodiscard]] const CompoundEntry& Entry(std::size_t index) const { return entries_[index]; }
  // The first `limit` bytes of a stream at most. Raises FileCorrupt where its chain is damaged.
  [[nodiscard]] std::vector<unsigned char> ReadStream(std::size_t index, std::size_t limit) const;
  // The file offsets of a stream's first `count` bytes, one for each sector (or mini sector), and
  // the size of those.
  [[nodiscard]] std::vector<std::uint64_t> Places(std::size_t index, std::uint64_t count) const;
  [[nodiscard]] std::uint64_t Unit(std::size_t index) const;
  [[nodiscard]] os::ByteSource& File() const { return file_; }

 private:
  [[nodiscard]] std::vector<std::uint32_t> Chain(const std::vector<std::uint32_t>& table,
                                                 std::uint32_t start, std::uint64_t length) const;
  [[nodiscard]] std::uint64_t SectorOffset(std::uint32_t sector) const;
  [[nodiscard]] bool InMiniStream(const CompoundEntry& entry) const;

  os::ByteSource& file_;
  std::uint64_t sectorSize_ = 512;
  std::uint64_t sectors_ = 0;  // how many whole or partial sectors the file holds
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::vector<CompoundEntry> entries_;
  std::vector<std::size_t> rootChildren_;
};

// One stream of a compound file, read as a file is.
class CompoundStream final : public os::ByteSource {
 public:
  CompoundStream(const CompoundFile& file, std::size_t index);

  std::optional<std::uint64_t> CurrentSize() override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;
  // Where byte `offset` lies in the file.
  [[nodiscard]] std::uint64_t FileOffset(std::uint64_t offset) const;

 private:
  os::ByteSource& file_;
  std::uint64_t size_;
  std::uint64_t unit_;
  std::vector<std::uint64_t> places_;
};

}  // namespace office
