// A writer of OLE compound files for tests: storages and streams by path, in version 3 (512-byte
// sectors) or 4 (4096-byte sectors), streams under 4096 bytes in the mini stream, a FAT that
// takes DIFAT sectors when it outgrows the header's 109 entries, and each storage's children in
// a red-black tree. The written file tells where its structures are, so that a test can damage
// exactly one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct WrittenCompoundFile {
  std::vector<unsigned char> bytes;
  std::size_t sectorSize = 512;
  std::vector<std::uint32_t> fatSectors;  // in the order the FAT is made of them
  std::vector<std::uint32_t> difatSectors;
  std::vector<std::uint32_t> miniFatSectors;
  std::vector<std::uint32_t> directorySectors;
  std::map<std::u16string, std::uint32_t> entries;  // path ("VBA/dir", u"" the root) -> entry

  [[nodiscard]] std::uint64_t SectorOffset(std::uint32_t sector) const;
  // Where the 128 bytes of the entry of `path` start.
  [[nodiscard]] std::uint64_t EntryOffset(std::u16string_view path) const;
  // Where the FAT keeps the sector that follows `sector`; the mini FAT, the mini sector.
  [[nodiscard]] std::uint64_t FatEntryOffset(std::uint32_t sector) const;
  [[nodiscard]] std::uint64_t MiniFatEntryOffset(std::uint32_t miniSector) const;
  // The first sector of the stream `path`, as its entry says (a mini sector in the mini stream).
  [[nodiscard]] std::uint32_t StartSector(std::u16string_view path) const;

  [[nodiscard]] std::uint32_t Get32(std::uint64_t offset) const;
  void Put16(std::uint64_t offset, std::uint16_t value);
  void Put32(std::uint64_t offset, std::uint32_t value);
  void Put64(std::uint64_t offset, std::uint64_t value);
};

class CompoundFileWriter {
 public:
  explicit CompoundFileWriter(unsigned majorVersion = 3) : majorVersion_(majorVersion) {}

  // Paths separate names with '/'; storages on the way are made as needed.
  void AddStorage(const std::u16string& path);
  void AddStream(const std::u16string& path, std::vector<unsigned char> bytes);

  [[nodiscard]] WrittenCompoundFile Write() const;

 private:
  struct Node {
    std::u16string path{};
    std::u16string name{};
    bool storage = false;
    std::size_t parent = 0;
    std::vector<unsigned char> bytes{};
  };
  unsigned majorVersion_;
  std::vector<Node> nodes_ = {Node{.path = u"", .name = u"Root Entry", .storage = true}};

  std::size_t Find(const std::u16string& path) const;
  std::size_t Storage(const std::u16string& path);
};
