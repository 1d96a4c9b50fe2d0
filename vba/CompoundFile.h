// A reader of OLE compound files (MS-CFB) held in memory: the header, the FAT with its DIFAT, the
// directory as a tree of storages, and streams read by their sector chains from the FAT or from
// the mini stream. Every sector number, chain, size and entry number is checked against the file
// before it is used; a fault raises EFormatError, or is noted in Problem() where the rest of the
// file can still be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vba {

enum class EntryType : std::uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

struct DirectoryEntry {
  std::u16string name;
  EntryType type = EntryType::Unused;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint32_t child = 0;
  std::uint32_t startSector = 0;
  std::uint64_t size = 0;
};

class CompoundFile {
 public:
  // Reads the header, the FAT and the directory of the file that begins at bytes[0]; `bytes`
  // may go on past its end. Raises EFormatError when they cannot be read.
  explicit CompoundFile(std::span<const unsigned char> bytes);

  [[nodiscard]] const std::vector<DirectoryEntry>& Entries() const { return entries_; }
  // The bytes the file was read from.
  [[nodiscard]] std::size_t Size() const { return bytes_.size(); }
  // The entry whose 128 bytes start at `offset` in the file, if one does.
  [[nodiscard]] std::optional<std::size_t> EntryAt(std::uint64_t offset) const;
  // The storage that holds `entry` in the tree; none for the root and for entries not reached.
  [[nodiscard]] std::optional<std::size_t> Parent(std::size_t entry) const;
  // The entries held by `storage`, in the order of its tree.
  [[nodiscard]] const std::vector<std::size_t>& Children(std::size_t storage) const;
  // The first child of `storage` named `name`, compared as the format does (SameEntryName).
  [[nodiscard]] std::optional<std::size_t> Child(std::size_t storage,
                                                 std::u16string_view name) const;
  // Every child of `storage` named `name` as the format compares names, in the order of its
  // tree: one in a sound file, where siblings' names differ, but any number in a hostile one.
  [[nodiscard]] std::vector<std::size_t> ChildrenNamed(std::size_t storage,
                                                       std::u16string_view name) const;
  // The bytes of the stream `entry`. Raises EFormatError.
  [[nodiscard]] std::vector<unsigned char> ReadStream(std::size_t entry) const;
  // What was wrong with the directory's tree where it could still be walked, if anything.
  [[nodiscard]] const std::optional<std::string>& Problem() const { return problem_; }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t sectorSize_ = 512;
  std::uint64_t sectorsInFile_ = 0;  // sectors whose first byte lies in `bytes`
  std::uint32_t firstMiniFatSector_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> directorySectors_;
  std::vector<DirectoryEntry> entries_;
  std::vector<std::optional<std::size_t>> parents_;
  std::vector<std::vector<std::size_t>> children_;
  std::optional<std::string> problem_;
  // Read when a stream below the cutoff is first read.
  mutable std::optional<std::vector<std::uint32_t>> miniFat_;
  mutable std::optional<std::vector<unsigned char>> miniStream_;

  void ReadHeader();
  void ReadDirectory();
  void WalkTree();
  [[nodiscard]] std::vector<std::uint32_t> Chain(std::uint32_t start, std::uint64_t limit,
                                                 const std::string& what) const;
  [[nodiscard]] std::vector<unsigned char> ReadRegular(std::uint32_t start, std::uint64_t size,
                                                       const std::string& what) const;
  [[nodiscard]] std::vector<unsigned char> ReadMini(std::uint32_t start, std::uint64_t size,
                                                    const std::string& what) const;
};

// How the format orders the names of siblings (negative: `left` first; 0: the same name): a
// shorter name first, then code unit by code unit, each in upper case by Unicode's simple mapping.
int CompareEntryNames(std::u16string_view left, std::u16string_view right);
// Whether two entries' names are the same as the format compares them.
bool SameEntryName(std::u16string_view left, std::u16string_view right);

// The UTF-16 name as UTF-8, for messages and for comparing with names of the project.
std::string Utf8Name(std::u16string_view name);

}  // namespace vba
