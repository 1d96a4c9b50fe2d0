// The compound file's structures, each chain bounded by the sectors the file holds, so that a
// damaged or hostile file ends the reading with FileCorrupt, never a loop.
#include "scan/office/CompoundFile.h"

#include <algorithm>

#include "scan/BlockReader.h"
#include "scan/EInOutError.h"
#include "scan/office/Bytes.h"

namespace office {

namespace {

constexpr std::size_t HeaderSize = 512;
constexpr std::size_t EntrySize = 128;
constexpr std::size_t HeaderDifatEntries = 109;
constexpr std::uint32_t LastSectorNumber = 0xFFFFFFF9;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::uint64_t MiniSectorSize = 64;
constexpr std::uint8_t RootType = 5;

[[noreturn]] void Corrupt() { throw EInOutError(FileCorrupt); }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

std::vector<std::uint32_t> Table(std::span<const unsigned char> bytes) {
  std::vector<std::uint32_t> table(bytes.size() / 4);
  for (std::size_t index = 0; index < table.size(); ++index) {
    table[index] = Get32(bytes, index * 4);
  }
  return table;
}

}  // namespace

CompoundFile::CompoundFile(os::ByteSource& file, std::uint64_t size) : file_(file) {
  if (size < HeaderSize) {
    Corrupt();
  }
  const std::vector<unsigned char> header = ReadRange(file, 0, HeaderSize);
  const std::uint16_t shift = Get16(header, 0x1E);
  if ((shift != 9 && shift != 12) || Get16(header, 0x20) != 6) {
    Corrupt();
  }
  sectorSize_ = std::uint64_t{1} << shift;
  sectors_ = (size - std::min<std::uint64_t>(size, sectorSize_) + sectorSize_ - 1) / sectorSize_;
  miniCutoff_ = Get32(header, 0x38);
  const std::uint32_t fatSectors = Get32(header, 0x2C);
  if (fatSectors > sectors_) {
    Corrupt();
  }
  // The FAT's sectors: 109 in the header, the rest in the DIFAT's chain of sectors.
  std::vector<std::uint32_t> fatPlaces;
  for (std::size_t index = 0; index < HeaderDifatEntries && fatPlaces.size() < fatSectors;
       ++index) {
    fatPlaces.push_back(Get32(header, 0x4C + index * 4));
  }
  std::uint32_t difat = Get32(header, 0x44);
  for (std::uint64_t steps = 0; fatPlaces.size() < fatSectors; ++steps) {
    if (difat >= sectors_ || steps >= sectors_) {
      Corrupt();
    }
    const std::vector<std::uint32_t> entries =
        Table(ReadRange(file, SectorOffset(difat), static_cast<std::size_t>(sectorSize_)));
    for (std::size_t index = 0; index + 1 < entries.size() && fatPlaces.size() < fatSectors;
         ++index) {
      fatPlaces.push_back(entries[index]);
    }
    difat = entries.back();
  }
  for (const std::uint32_t place : fatPlaces) {
    if (place >= sectors_) {
      Corrupt();
    }
    const std::vector<std::uint32_t> part =
        Table(ReadRange(file, SectorOffset(place), static_cast<std::size_t>(sectorSize_)));
    fat_.insert(fat_.end(), part.begin(), part.end());
  }
  // The directory: every entry its chain holds.
  for (const std::uint32_t sector : Chain(fat_, Get32(header, 0x30), 0)) {
    const std::vector<unsigned char> bytes =
        ReadRange(file, SectorOffset(sector), static_cast<std::size_t>(sectorSize_));
    for (std::size_t at = 0; at + EntrySize <= bytes.size(); at += EntrySize) {
      CompoundEntry entry;
      const std::size_t nameBytes = std::min<std::size_t>(Get16(bytes, at + 0x40), 64);
      for (std::size_t index = 0; index + 1 < nameBytes; index += 2) {
        entry.name.push_back(static_cast<char16_t>(Get16(bytes, at + index)));
      }
      while (!entry.name.empty() && entry.name.back() == u'\0') {
        entry.name.pop_back();
      }
      entry.type = bytes[at + 0x42];
      entry.left = Get32(bytes, at + 0x44);
      entry.right = Get32(bytes, at + 0x48);
      entry.child = Get32(bytes, at + 0x4C);
      entry.start = Get32(bytes, at + 0x74);
      entry.size = shift == 9 ? Get32(bytes, at + 0x78) : Get64(bytes, at + 0x78);
      entries_.push_back(std::move(entry));
    }
  }
  if (entries_.empty() || entries_[0].type != RootType) {
    Corrupt();
  }
  // The mini FAT, when there is one.
  const std::uint32_t miniFatStart = Get32(header, 0x3C);
  if (miniFatStart != EndOfChain && miniFatStart != NoStream) {
    for (const std::uint32_t sector : Chain(fat_, miniFatStart, 0)) {
      const std::vector<std::uint32_t> part =
          Table(ReadRange(file, SectorOffset(sector), static_cast<std::size_t>(sectorSize_)));
      miniFat_.insert(miniFat_.end(), part.begin(), part.end());
    }
  }
  // The root's children: the tree of siblings under its child, each entry visited once.
  std::vector<bool> visited(entries_.size());
  std::vector<std::uint32_t> pending{entries_[0].child};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    if (index >= entries_.size() || visited[index]) {
      continue;
    }
    visited[index] = true;
    rootChildren_.push_back(index);
    pending.push_back(entries_[index].left);
    pending.push_back(entries_[index].right);
  }
}

std::uint64_t CompoundFile::SectorOffset(std::uint32_t sector) const {
  return (std::uint64_t{sector} + 1) * sectorSize_;
}

std::vector<std::uint32_t> CompoundFile::Chain(const std::vector<std::uint32_t>& table,
                                               std::uint32_t start, std::uint64_t length) const {
  // `length` 0: to the chain's end; else that many sectors, where the chain must have them.
  // A sector met twice is a loop.
  std::vector<std::uint32_t> chain;
  std::vector<bool> met(table.size());
  for (std::uint32_t sector = start; length == 0 || chain.size() < length;) {
    if (sector == EndOfChain && length == 0) {
      break;
    }
    if (sector > LastSectorNumber || sector >= table.size() || met[sector]) {
      Corrupt();
    }
    met[sector] = true;
    chain.push_back(sector);
    sector = table[sector];
  }
  return chain;
}

bool CompoundFile::InMiniStream(const CompoundEntry& entry) const {
  return entry.type != RootType && entry.size < miniCutoff_;
}

std::uint64_t CompoundFile::Unit(std::size_t index) const {
  return InMiniStream(entries_[index]) ? MiniSectorSize : sectorSize_;
}

std::vector<std::uint64_t> CompoundFile::Places(std::size_t index, std::uint64_t count) const {
  const CompoundEntry& entry = entries_[index];
  std::vector<std::uint64_t> places;
  if (count == 0) {
    return places;
  }
  if (!InMiniStream(entry)) {
    for (const std::uint32_t sector :
         Chain(fat_, entry.start, (count + sectorSize_ - 1) / sectorSize_)) {
      if (sector >= sectors_) {
        Corrupt();
      }
      places.push_back(SectorOffset(sector));
    }
    return places;
  }
  const std::vector<std::uint32_t> mini =
      Chain(miniFat_, entry.start, (count + MiniSectorSize - 1) / MiniSectorSize);
  const std::uint64_t miniStreamSize = entries_[0].size;
  const std::vector<std::uint32_t> host =
      Chain(fat_, entries_[0].start, (miniStreamSize + sectorSize_ - 1) / sectorSize_);
  for (const std::uint32_t sector : mini) {
    const std::uint64_t at = std::uint64_t{sector} * MiniSectorSize;
    if (at + MiniSectorSize > host.size() * sectorSize_ || host[at / sectorSize_] >= sectors_) {
      Corrupt();
    }
    places.push_back(SectorOffset(host[at / sectorSize_]) + at % sectorSize_);
  }
  return places;
}

std::vector<unsigned char> CompoundFile::ReadStream(std::size_t index, std::size_t limit) const {
  const CompoundEntry& entry = entries_[index];
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, limit));
  const std::uint64_t unit = InMiniStream(entry) ? MiniSectorSize : sectorSize_;
  std::vector<unsigned char> bytes(count);
  std::size_t done = 0;
  for (const std::uint64_t place : Places(index, count)) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(unit, count - done));
    ReadExactly(file_, place, std::span(bytes).subspan(done, piece));
    done += piece;
  }
  return bytes;
}

CompoundStream::CompoundStream(const CompoundFile& file, std::size_t index)
    : file_(file.File()),
      size_(file.Entry(index).size),
      unit_(file.Unit(index)),
      places_(file.Places(index, size_)) {}

std::size_t CompoundStream::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  std::size_t done = 0;
  while (done < into.size() && offset + done < size_) {
    const std::uint64_t at = offset + done;
    const auto piece = static_cast<std::size_t>(
        std::min({std::uint64_t{into.size() - done}, unit_ - at % unit_, size_ - at}));
    ReadExactly(file_, FileOffset(at), into.subspan(done, piece));
    done += piece;
  }
  return done;
}

std::uint64_t CompoundStream::FileOffset(std::uint64_t offset) const {
  return places_[offset / unit_] + offset % unit_;
}

std::optional<std::size_t> CompoundFile::RootChild(std::u16string_view name) const {
  for (const std::size_t index : rootChildren_) {
    if (SameName(entries_[index].name, name)) {
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace office
