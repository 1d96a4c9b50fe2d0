// The compound file reader: header, FAT through the DIFAT, directory tree, streams by chain.
#include "CompoundFile.h"

#include <algorithm>
#include <array>

#include "ByteReader.h"
#include "EFormatError.h"
#include "text/Utf16.h"
#include "vba/cfb/Layout.h"

namespace vba {
namespace {

using cfb::EndOfChain;
using cfb::EntrySize;
using cfb::HeaderDifatEntries;
using cfb::Signature;
// Opens a compound file held in memory and hands out its streams. The constructor's steps depend
// on their order: the header gives the sector size, the FAT and the directory's chain, the
// directory gives the entries, and the walk links those into storages and children. ReadStream
// then chooses by size between sectors chained in the FAT and mini sectors chained in the mini
// FAT, which lie inside the root entry's own stream. Damage to the header, the directory's sectors
// or a chain throws EFormatError, while a bad link between entries is only noted in problem_.
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::size_t MiniSectorSize = 64;
constexpr std::uint64_t MiniStreamCutoff = 4096;

std::string Number(std::uint64_t value) { return std::to_string(value); }

// Puts the format's reserved numbers into words for the failure messages, where a broken chain may
// have reached one; any other number is printed in digits.
std::string SectorName(std::uint32_t sector) {
  switch (sector) {
    case 0xFFFFFFFF:
      return "FREESECT";
    case 0xFFFFFFFE:
      return "ENDOFCHAIN";
    case 0xFFFFFFFD:
      return "FATSECT";
    case 0xFFFFFFFC:
      return "DIFSECT";
    default:
      return Number(sector);
  }
}

// Splits a sector into little-endian 32-bit numbers, 128 for 512 bytes. The callers pass whole
// sectors, so the result is not empty, which ReadHeader needs when it takes the last number as a
// link.
std::vector<std::uint32_t> Numbers(std::span<const unsigned char> sector, const std::string& what) {
  ByteReader reader(sector, what);
  std::vector<std::uint32_t> numbers;
  numbers.reserve(sector.size() / 4);
  while (reader.Remaining() >= 4) {
    numbers.push_back(reader.U32());
  }
  return numbers;
}

// The sector's bytes that lie in the file: all of them, or fewer for a last sector cut short.
std::span<const unsigned char> SectorIn(std::span<const unsigned char> bytes,
                                        std::size_t sectorSize, std::uint32_t sector) {
  // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 2
  // starts at byte 1536. The sum is made in 64 bits, as 0xFFFFFFFF + 1 in 32 bits would wrap to
  // the header itself.
  return ByteReader(bytes, "compound file")
      .Within((std::uint64_t{sector} + 1) * sectorSize, sectorSize);
}

// A sector of the file's own structures, which must lie in the file whole.
std::span<const unsigned char> WholeSector(std::span<const unsigned char> bytes,
                                           std::size_t sectorSize, std::uint32_t sector,
                                           const std::string& what) {
  const auto present = SectorIn(bytes, sectorSize, sector);
  if (present.size() < sectorSize) {
    throw EFormatError(what + " " + std::to_string(sector) + " runs past the end of the file");
  }
  return present;
}

}  // namespace

// For messages and display only: unpaired surrogates become U+FFFD, so two different names can
// look alike here. Lookups compare the UTF-16 names instead.
std::string Utf8Name(std::u16string_view name) { return text::ShownUtf8(name).utf8; }

CompoundFile::CompoundFile(std::span<const unsigned char> bytes) : bytes_(bytes) {
  ReadHeader();
  ReadDirectory();
  WalkTree();
}

void CompoundFile::ReadHeader() {
  ByteReader header(bytes_, "compound file header");
  const auto signature = header.Bytes(Signature.size());
  if (!std::ranges::equal(signature, Signature)) {
    throw EFormatError("no compound file signature at byte 0");
  }
  header.Skip(16);  // class id
  header.U16();     // minor version
  const std::uint16_t majorVersion = header.U16();
  if (majorVersion != 3 && majorVersion != 4) {
    throw EFormatError("compound file version " + Number(majorVersion) + " is neither 3 nor 4");
  }
  const std::uint16_t byteOrder = header.U16();
  if (byteOrder != 0xFFFE) {
    throw EFormatError("compound file byte order mark is not FFFE");
  }
  const std::uint16_t sectorShift = header.U16();
  if (sectorShift != 9 && sectorShift != 12) {
    throw EFormatError("sector shift " + Number(sectorShift) + " is neither 9 nor 12");
  }
  sectorSize_ = std::size_t{1} << sectorShift;
  const std::uint16_t miniSectorShift = header.U16();
  if (miniSectorShift != 6) {
    throw EFormatError("mini sector shift " + Number(miniSectorShift) + " is not 6");
  }
  header.Skip(6);  // reserved
  header.U32();    // directory sectors, counted by the chain instead
  const std::uint32_t fatSectors = header.U32();
  const std::uint32_t firstDirectorySector = header.U32();
  header.Skip(4);  // transaction signature
  header.U32();    // the mini stream cutoff, 4096 by the format
  firstMiniFatSector_ = header.U32();
  header.U32();  // mini FAT sectors, counted by the chain instead
  std::uint32_t nextDifatSector = header.U32();
  header.U32();  // DIFAT sectors, counted by the chain instead
  std::vector<std::uint32_t> fatSectorList;
  // Keeps the first fatSectors slots and reads past the others: with 3 declared, the numbers in
  // slots 3 to 108 are dropped.
  for (std::size_t slot = 0; slot < HeaderDifatEntries; ++slot) {
    const std::uint32_t sector = header.U32();
    if (fatSectorList.size() < fatSectors) {
      fatSectorList.push_back(sector);
    }
  }

  // Counts the sectors behind the header, a last one cut short included: with 512-byte sectors,
  // 1536 bytes give 2 and 1537 give 3.
  sectorsInFile_ = bytes_.size() <= sectorSize_ ? 0 : (bytes_.size() - 1) / sectorSize_;
  // Each FAT sector takes up a sector of the file, so a larger count cannot be true. Refusing it
  // here also keeps the memory reserved for fat_ below in proportion to the file.
  if (fatSectors > sectorsInFile_) {
    throw EFormatError("header declares " + Number(fatSectors) + " FAT sectors; the file has " +
                       Number(sectorsInFile_) + " sectors");
  }
  // The DIFAT chain lists the FAT sectors past the header's 109; each of its sectors ends with the
  // number of the next one. A sector seen twice means a loop.
  std::vector<bool> seenDifat(sectorsInFile_, false);
  while (fatSectorList.size() < fatSectors) {
    // ENDOFCHAIN and the other reserved numbers fail this test too, so a DIFAT chain that ends
    // before all FAT sectors are listed is reported here.
    if (nextDifatSector >= sectorsInFile_) {
      throw EFormatError("DIFAT chain reaches sector " + SectorName(nextDifatSector) + " after " +
                         Number(fatSectorList.size()) + " of " + Number(fatSectors) +
                         " FAT sectors; the file has " + Number(sectorsInFile_) + " sectors");
    }
    if (seenDifat[nextDifatSector]) {
      throw EFormatError("DIFAT chain loops back to sector " + Number(nextDifatSector));
    }
    seenDifat[nextDifatSector] = true;
    const auto numbers =
        Numbers(WholeSector(bytes_, sectorSize_, nextDifatSector, "DIFAT sector"), "DIFAT sector");
    // slot + 1 leaves out the last number, which is the link: a 512-byte sector lists up to 127
    // FAT sectors, a 4096-byte one up to 1023.
    for (std::size_t slot = 0; slot + 1 < numbers.size() && fatSectorList.size() < fatSectors;
         ++slot) {
      fatSectorList.push_back(numbers[slot]);
    }
    nextDifatSector = numbers.back();
  }

  fat_.reserve(fatSectorList.size() * (sectorSize_ / 4));
  for (const std::uint32_t sector : fatSectorList) {
    if (sector >= sectorsInFile_) {
      throw EFormatError("FAT sector " + SectorName(sector) + " lies outside the file's " +
                         Number(sectorsInFile_) + " sectors");
    }
    const auto numbers =
        Numbers(WholeSector(bytes_, sectorSize_, sector, "FAT sector"), "FAT sector");
    // The sectors are joined in the order of the list, as fat_[n] must be the link of sector n;
    // one sector out of place would shift the links after it.
    fat_.insert(fat_.end(), numbers.begin(), numbers.end());
  }
  // No chain without a loop is longer than the FAT has entries, so this limit lets the directory's
  // chain run to its end.
  directorySectors_ = Chain(firstDirectorySector, fat_.size(), "directory");
}

// Follows the links in fat_ from start and gives the sectors in order, up to ENDOFCHAIN or limit
// sectors. With fat_[3] = 7 and fat_[7] = ENDOFCHAIN, start 3 gives 3 and 7; with limit 1 it gives
// 3 alone, and the link to 7 is not checked. A chain shorter than limit is no failure here: a
// caller that needs the full count compares it, as ReadRegular does.
std::vector<std::uint32_t> CompoundFile::Chain(std::uint32_t start, std::uint64_t limit,
                                               const std::string& what) const {
  // Each sector at most once: a chain that comes back to a sector loops.
  std::vector<bool> seen(fat_.size(), false);
  std::vector<std::uint32_t> chain;
  std::uint32_t sector = start;
  while (sector != EndOfChain && chain.size() < limit) {
    // Both bounds count: the last FAT sector can have entries for sectors past the end of the
    // file, and a file can have sectors that its FAT does not cover. The first also keeps the
    // indexing of seen and fat_ in range.
    if (sector >= fat_.size() || sector >= sectorsInFile_) {
      throw EFormatError("sector chain of the " + what + " reaches sector " + SectorName(sector) +
                         ", outside the file's " +
                         Number(std::min<std::uint64_t>(fat_.size(), sectorsInFile_)) + " sectors");
    }
    if (seen[sector]) {
      throw EFormatError("sector chain of the " + what + " loops back to sector " + Number(sector));
    }
    seen[sector] = true;
    chain.push_back(sector);
    sector = fat_[sector];
  }
  return chain;
}

void CompoundFile::ReadDirectory() {
  for (const std::uint32_t sector : directorySectors_) {
    ByteReader reader(WholeSector(bytes_, sectorSize_, sector, "directory sector"),
                      "directory sector");
    while (reader.Remaining() >= EntrySize) {
      DirectoryEntry entry;
      const auto nameBytes = reader.Bytes(64);
      // The length counts the terminating NUL; one that does not fit is cut to the field.
      const std::size_t nameLength = std::min<std::size_t>(reader.U16(), 64);
      // A length of 6 covers the units at 0, 2 and 4, the last of them normally the NUL. The loop
      // stops at the first zero unit, so a name never holds one.
      for (std::size_t at = 0; at + 1 < nameLength; at += 2) {
        const auto unit = static_cast<char16_t>(nameBytes[at] | (nameBytes[at + 1] << 8));
        if (unit == 0) {
          break;
        }
        entry.name += unit;
      }
      const std::uint8_t type = reader.U8();
      // Only these three numbers are cast; with any other the entry keeps its default type.
      if (type == 1 || type == 2 || type == 5) {
        entry.type = static_cast<EntryType>(type);
      }
      reader.U8();  // colour
      entry.left = reader.U32();
      entry.right = reader.U32();
      entry.child = reader.U32();
      reader.Skip(16 + 4 + 8 + 8);  // class id, state bits, creation and modification times
      entry.startSector = reader.U32();
      entry.size = reader.U64();
      // The sector size stands for the version, which ReadHeader checks but does not keep. A size
      // field of 0x100000200 is thus read as 0x200.
      if (sectorSize_ == 512) {
        entry.size &= 0xFFFFFFFF;  // version 3 files may leave junk in the high half
      }
      // Unused entries are kept as well: links name an entry by its place in the directory, and
      // EntryAt computes that place from an offset, so leaving one out would shift those after it.
      entries_.push_back(std::move(entry));
    }
  }
  // WalkTree starts at entry 0 and ReadMini takes the mini stream from it, so neither can work
  // without a root there.
  if (entries_.empty() || entries_[0].type != EntryType::Root) {
    throw EFormatError("directory entry 0 is not the root storage");
  }
}

void CompoundFile::WalkTree() {
  const std::size_t count = entries_.size();
  parents_.assign(count, std::nullopt);
  children_.assign(count, {});
  std::vector<bool> reached(count, false);
  reached[0] = true;
  // Keeps the first problem found and drops later ones.
  auto note = [this](std::string text) {
    if (!problem_) {
      problem_ = std::move(text);
    }
  };
  // Each storage's children form a tree of siblings below its child link, walked in order. An
  // entry is taken the first time it is reached; a link to one reached before, to an unused entry
  // or past the directory is noted and not followed, so the walk ends on any directory.
  std::vector<std::size_t> storages = {0};
  while (!storages.empty()) {
    const std::size_t storage = storages.back();
    storages.pop_back();
    std::vector<std::size_t> pending;
    // Stacks the entry at link and then those down its left links, so the leftmost comes off the
    // stack first. from is the entry holding the link, for the message.
    auto descend = [&](std::uint32_t link, std::size_t from) {
      while (link != NoStream) {
        if (link >= count) {
          note("directory entry " + Number(from) + " links to entry " + Number(link) +
               ", past the directory's " + Number(count) + " entries");
          return;
        }
        if (reached[link]) {
          note("directory entry " + Number(from) + " links back to entry " + Number(link));
          return;
        }
        if (entries_[link].type == EntryType::Unused || entries_[link].type == EntryType::Root) {
          note("directory entry " + Number(from) + " links to entry " + Number(link) +
               ", which is not a storage or a stream");
          return;
        }
        // Marked when stacked rather than when taken off, so that left links which form a loop end
        // within this same descent.
        reached[link] = true;
        pending.push_back(link);
        from = link;
        link = entries_[link].left;
      }
    };
    // Walks the sibling tree in order with a stack of its own, so a long chain of siblings does
    // not deepen the call stack. For entry 2 with left 1 and right 3, descend stacks 2 and 1; then
    // 1 comes off, then 2, whose right link stacks 3, and the children are 1, 2, 3.
    descend(entries_[storage].child, storage);
    while (!pending.empty()) {
      const std::size_t entry = pending.back();
      pending.pop_back();
      parents_[entry] = storage;
      children_[storage].push_back(entry);
      // A storage waits in its own list until the current one is done, so its children get it as
      // their parent. The child link of a stream is not followed.
      if (entries_[entry].type == EntryType::Storage) {
        storages.push_back(entry);
      }
      descend(entries_[entry].right, entry);
    }
  }
}

// Turns a position in the file into the index of the directory entry that starts exactly there.
// The sectors are searched one by one, as the chain may place them anywhere. With 512-byte
// sectors, four entries to each, and a directory in sectors 1 and 5, byte 3200 lies 128 bytes into
// sector 5, which is second in the chain, so the index is 1 * 4 + 1 = 5.
std::optional<std::size_t> CompoundFile::EntryAt(std::uint64_t offset) const {
  const std::size_t perSector = sectorSize_ / EntrySize;
  for (std::size_t at = 0; at < directorySectors_.size(); ++at) {
    const std::uint64_t start = (std::uint64_t{directorySectors_[at]} + 1) * sectorSize_;
    if (offset < start || offset >= start + sectorSize_ || (offset - start) % EntrySize != 0) {
      continue;
    }
    const std::size_t index = at * perSector + (offset - start) / EntrySize;
    if (index < entries_.size()) {
      return index;
    }
  }
  return std::nullopt;
}

// The root, an entry the walk did not reach and an index past the directory all have no parent.
std::optional<std::size_t> CompoundFile::Parent(std::size_t entry) const {
  return entry < parents_.size() ? parents_[entry] : std::nullopt;
}

const std::vector<std::size_t>& CompoundFile::Children(std::size_t storage) const {
  // Static, because the method returns a reference, which must stay valid after the call.
  static const std::vector<std::size_t> none;
  return storage < children_.size() ? children_[storage] : none;
}

// Gives the first match in the order of the walk; where a damaged directory has a name twice in
// one storage, ChildrenNamed gives each of them.
std::optional<std::size_t> CompoundFile::Child(std::size_t storage,
                                               std::u16string_view name) const {
  for (const std::size_t entry : Children(storage)) {
    if (SameEntryName(entries_[entry].name, name)) {
      return entry;
    }
  }
  return std::nullopt;
}

std::vector<std::size_t> CompoundFile::ChildrenNamed(std::size_t storage,
                                                     std::u16string_view name) const {
  std::vector<std::size_t> named;
  for (const std::size_t entry : Children(storage)) {
    if (SameEntryName(entries_[entry].name, name)) {
      named.push_back(entry);
    }
  }
  return named;
}

std::vector<unsigned char> CompoundFile::ReadRegular(std::uint32_t start, std::uint64_t size,
                                                     const std::string& what) const {
  // Rounds up: 1025 bytes need 3 sectors of 512. A size of 0 needs none, so start is then not
  // looked at. Both callers have checked size against the file's length, which keeps this sum from
  // wrapping and bounds the reserve below.
  const std::uint64_t sectors = (size + sectorSize_ - 1) / sectorSize_;
  const auto chain = Chain(start, sectors, what);
  if (chain.size() < sectors) {
    throw EFormatError("sector chain of the " + what + " ends after " + Number(chain.size()) +
                       " of its " + Number(sectors) + " sectors");
  }
  std::vector<unsigned char> data;
  data.reserve(size);
  for (const std::uint32_t sector : chain) {
    // The last sector gives only what is still missing, 1 byte of those 1025, and only that much
    // has to lie in the file, so a last sector cut short after it still reads.
    const std::size_t wanted = std::min<std::uint64_t>(sectorSize_, size - data.size());
    const auto present = SectorIn(bytes_, sectorSize_, sector);
    if (present.size() < wanted) {
      throw EFormatError("the " + what + " runs past the end of the file in sector " +
                         Number(sector));
    }
    data.insert(data.end(), present.begin(), present.begin() + static_cast<std::ptrdiff_t>(wanted));
  }
  return data;
}

std::vector<unsigned char> CompoundFile::ReadMini(std::uint32_t start, std::uint64_t size,
                                                  const std::string& what) const {
  // Comes before the mini FAT is loaded, so an empty stream reads as empty even where the mini FAT
  // is damaged.
  if (size == 0) {
    return {};
  }
  // The mini FAT and mini stream are loaded once, by the first call that needs them, and shared by
  // later ones. The members are set only after everything that can throw, so a failed load leaves
  // miniStream_ empty and the next call tries again.
  if (!miniStream_) {
    std::vector<std::uint32_t> miniFat;
    for (const std::uint32_t sector : Chain(firstMiniFatSector_, fat_.size(), "mini FAT")) {
      const auto numbers =
          Numbers(WholeSector(bytes_, sectorSize_, sector, "mini FAT sector"), "mini FAT sector");
      miniFat.insert(miniFat.end(), numbers.begin(), numbers.end());
    }
    const DirectoryEntry& root = entries_[0];
    if (root.size > bytes_.size()) {
      throw EFormatError("the mini stream declares " + Number(root.size) +
                         " bytes, more than the file's " + Number(bytes_.size()));
    }
    miniStream_ = ReadRegular(root.startSector, root.size, "mini stream");
    miniFat_ = std::move(miniFat);
  }
  const auto& miniFat = *miniFat_;
  const auto& miniStream = *miniStream_;
  const ByteReader mini(miniStream, "mini stream");
  std::vector<bool> seen(miniFat.size(), false);
  std::vector<unsigned char> data;
  data.reserve(size);
  std::uint32_t sector = start;
  while (data.size() < size) {
    // A mini sector needs an entry in the mini FAT and at least its first byte in the mini stream,
    // where number 3 starts at byte 192. ENDOFCHAIN fails the first test, so a chain too short for
    // size ends here as well.
    if (sector >= miniFat.size() ||
        mini.Within(std::uint64_t{sector} * MiniSectorSize, 1).empty()) {
      throw EFormatError("mini sector chain of the " + what + " reaches mini sector " +
                         SectorName(sector) + " after " + Number(data.size()) + " of its " +
                         Number(size) + " bytes");
    }
    if (seen[sector]) {
      throw EFormatError("mini sector chain of the " + what + " loops back to mini sector " +
                         Number(sector));
    }
    seen[sector] = true;
    const std::size_t wanted = std::min<std::uint64_t>(MiniSectorSize, size - data.size());
    // Asks only for the bytes still missing, 64 and then 36 for a stream of 100, so the mini
    // stream may end inside its last mini sector.
    const auto piece = mini.Within(std::uint64_t{sector} * MiniSectorSize, wanted);
    if (piece.size() < wanted) {
      throw EFormatError("the " + what + " runs past the end of the mini stream");
    }
    data.insert(data.end(), piece.begin(), piece.end());
    sector = miniFat[sector];
  }
  return data;
}

std::vector<unsigned char> CompoundFile::ReadStream(std::size_t entry) const {
  // An index past the directory raises std::out_of_range here, not EFormatError.
  const DirectoryEntry& stream = entries_.at(entry);
  const std::string what = "stream " + Utf8Name(stream.name);
  if (stream.type != EntryType::Stream) {
    throw EFormatError(Utf8Name(stream.name) + " is not a stream");
  }
  // Tested before either reader reserves memory for size bytes, so a false size cannot ask for
  // more than the file's own length.
  if (stream.size > bytes_.size()) {
    throw EFormatError("the " + what + " declares " + Number(stream.size) +
                       " bytes, more than the file's " + Number(bytes_.size()));
  }
  // 4095 bytes are read from the mini stream, 4096 from regular sectors. ReadHeader passes over
  // the header's cutoff field, so this constant alone decides.
  if (stream.size < MiniStreamCutoff) {
    return ReadMini(stream.startSector, stream.size, what);
  }
  return ReadRegular(stream.startSector, stream.size, what);
}

}  // namespace vba
