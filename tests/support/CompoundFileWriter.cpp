// Writing compound files for tests: sector layout, FAT and DIFAT, mini stream, directory trees.
#include "CompoundFileWriter.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::size_t MiniSectorSize = 64;
constexpr std::size_t MiniStreamCutoff = 4096;
constexpr std::size_t HeaderDifatEntries = 109;

void Put(std::vector<unsigned char>& bytes, std::size_t offset, std::uint64_t value,
         std::size_t width) {
  for (std::size_t at = 0; at < width; ++at) {
    bytes.at(offset + at) = static_cast<unsigned char>(value >> (8 * at));
  }
}

std::size_t SectorsFor(std::size_t bytes, std::size_t sectorSize) {
  return (bytes + sectorSize - 1) / sectorSize;
}

// A unit in upper case by Unicode's simple mapping, as the format orders names, for the letters
// tests name: ASCII, Latin-1, Latin Extended-A (Czech), basic Greek and Cyrillic.
char16_t Upper(char16_t unit) {
  const auto less = [unit](int by) { return static_cast<char16_t>(unit - by); };
  if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) {
    return less(32);
  }
  if (unit == 0xFF) {
    return 0x178;
  }
  // Capital and small letters alternate; the small one is odd up to U+0137 and from U+014B to
  // U+0177, even from U+013A to U+0148 and from U+017A to U+017E.
  const bool oddSmall = (unit >= 0x101 && unit <= 0x137) || (unit >= 0x14B && unit <= 0x177);
  const bool evenSmall = (unit >= 0x13A && unit <= 0x148) || (unit >= 0x17A && unit <= 0x17E);
  if ((oddSmall && unit % 2 == 1 && unit != 0x131) || (evenSmall && unit % 2 == 0)) {
    return less(1);
  }
  if ((unit >= 0x3B1 && unit <= 0x3C9 && unit != 0x3C2) || (unit >= 0x430 && unit <= 0x44F)) {
    return less(32);
  }
  if (unit >= 0x450 && unit <= 0x45F) {
    return less(80);
  }
  return unit;
}

// The directory's order of siblings: shorter names first, then by code unit in upper case.
bool Before(const std::u16string& left, const std::u16string& right) {
  if (left.size() != right.size()) {
    return left.size() < right.size();
  }
  return std::ranges::lexicographical_compare(
      left, right, [](char16_t a, char16_t b) { return Upper(a) < Upper(b); });
}

}  // namespace

std::uint64_t WrittenCompoundFile::SectorOffset(std::uint32_t sector) const {
  return (std::uint64_t{sector} + 1) * sectorSize;
}

std::uint64_t WrittenCompoundFile::EntryOffset(std::u16string_view path) const {
  const std::uint32_t entry = entries.at(std::u16string(path));
  const std::size_t perSector = sectorSize / 128;
  return SectorOffset(directorySectors.at(entry / perSector)) + (entry % perSector) * 128;
}

std::uint64_t WrittenCompoundFile::FatEntryOffset(std::uint32_t sector) const {
  const std::size_t perSector = sectorSize / 4;
  return SectorOffset(fatSectors.at(sector / perSector)) + (sector % perSector) * 4;
}

std::uint64_t WrittenCompoundFile::MiniFatEntryOffset(std::uint32_t miniSector) const {
  const std::size_t perSector = sectorSize / 4;
  return SectorOffset(miniFatSectors.at(miniSector / perSector)) + (miniSector % perSector) * 4;
}

std::uint32_t WrittenCompoundFile::StartSector(std::u16string_view path) const {
  return Get32(EntryOffset(path) + 0x74);
}

std::uint32_t WrittenCompoundFile::Get32(std::uint64_t offset) const {
  std::uint32_t value = 0;
  for (std::size_t at = 4; at-- > 0;) {
    value = (value << 8) | bytes.at(offset + at);
  }
  return value;
}

void WrittenCompoundFile::Put16(std::uint64_t offset, std::uint16_t value) {
  Put(bytes, offset, value, 2);
}
void WrittenCompoundFile::Put32(std::uint64_t offset, std::uint32_t value) {
  Put(bytes, offset, value, 4);
}
void WrittenCompoundFile::Put64(std::uint64_t offset, std::uint64_t value) {
  Put(bytes, offset, value, 8);
}

std::size_t CompoundFileWriter::Find(const std::u16string& path) const {
  for (std::size_t at = 0; at < nodes_.size(); ++at) {
    if (nodes_[at].path == path) {
      return at;
    }
  }
  return nodes_.size();
}

std::size_t CompoundFileWriter::Storage(const std::u16string& path) {
  if (const std::size_t found = Find(path); found < nodes_.size()) {
    if (!nodes_[found].storage) {
      throw std::logic_error("a stream cannot hold entries");
    }
    return found;
  }
  const std::size_t slash = path.rfind(u'/');
  const std::size_t parent = Storage(slash == std::u16string::npos ? u"" : path.substr(0, slash));
  const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  nodes_.push_back(Node{.path = path, .name = name, .storage = true, .parent = parent});
  return nodes_.size() - 1;
}

void CompoundFileWriter::AddStorage(const std::u16string& path) { Storage(path); }

void CompoundFileWriter::AddStream(const std::u16string& path, std::vector<unsigned char> bytes) {
  if (Find(path) < nodes_.size()) {
    throw std::logic_error("an entry of that path exists");
  }
  const std::size_t slash = path.rfind(u'/');
  const std::size_t parent = Storage(slash == std::u16string::npos ? u"" : path.substr(0, slash));
  const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  nodes_.push_back(Node{
      .path = path, .name = name, .storage = false, .parent = parent, .bytes = std::move(bytes)});
}

WrittenCompoundFile CompoundFileWriter::Write() const {
  WrittenCompoundFile file;
  file.sectorSize = majorVersion_ == 4 ? 4096 : 512;
  const std::size_t sectorSize = file.sectorSize;
  const std::size_t count = nodes_.size();

  // Small streams go to the mini stream, each from a mini sector of its own.
  std::vector<std::uint32_t> start(count, EndOfChain);
  std::vector<unsigned char> miniStream;
  std::vector<std::uint32_t> miniFat;
  for (std::size_t at = 1; at < count; ++at) {
    const Node& node = nodes_[at];
    if (node.storage || node.bytes.empty() || node.bytes.size() >= MiniStreamCutoff) {
      continue;
    }
    const auto first = static_cast<std::uint32_t>(miniFat.size());
    start[at] = first;
    const std::size_t sectors = SectorsFor(node.bytes.size(), MiniSectorSize);
    for (std::size_t sector = 0; sector < sectors; ++sector) {
      miniFat.push_back(sector + 1 < sectors ? first + static_cast<std::uint32_t>(sector) + 1
                                             : EndOfChain);
    }
    miniStream.insert(miniStream.end(), node.bytes.begin(), node.bytes.end());
    miniStream.resize(miniFat.size() * MiniSectorSize, 0);
  }

  // Regular sectors: the large streams, the mini stream, the mini FAT, the directory; then the
  // FAT and DIFAT sectors, as many as the FAT needs to cover them all and themselves.
  std::vector<std::vector<std::uint32_t>> chains;
  std::uint32_t next = 0;
  auto allocate = [&](std::size_t bytes) {
    std::vector<std::uint32_t> chain;
    for (std::size_t sector = 0; sector < SectorsFor(bytes, sectorSize); ++sector) {
      chain.push_back(next++);
    }
    chains.push_back(chain);
    return chain;
  };
  for (std::size_t at = 1; at < count; ++at) {
    if (!nodes_[at].storage && nodes_[at].bytes.size() >= MiniStreamCutoff) {
      start[at] = allocate(nodes_[at].bytes.size()).front();
    }
  }
  const auto miniStreamChain = allocate(miniStream.size());
  file.miniFatSectors = allocate(miniFat.size() * 4);
  const std::size_t perSector = sectorSize / 128;
  file.directorySectors = allocate(SectorsFor(count, perSector) * sectorSize);
  const std::size_t numbersPerSector = sectorSize / 4;
  std::size_t fatCount = 1;
  std::size_t difatCount = 0;
  while (true) {
    difatCount = fatCount > HeaderDifatEntries
                     ? SectorsFor(fatCount - HeaderDifatEntries, numbersPerSector - 1)
                     : 0;
    if (fatCount * numbersPerSector >= next + fatCount + difatCount) {
      break;
    }
    ++fatCount;
  }
  for (std::size_t at = 0; at < fatCount; ++at) {
    file.fatSectors.push_back(next++);
  }
  for (std::size_t at = 0; at < difatCount; ++at) {
    file.difatSectors.push_back(next++);
  }

  std::vector<std::uint32_t> fat(fatCount * numbersPerSector, FreeSector);
  for (const auto& chain : chains) {
    for (std::size_t at = 0; at < chain.size(); ++at) {
      fat[chain[at]] = at + 1 < chain.size() ? chain[at + 1] : EndOfChain;
    }
  }
  for (const std::uint32_t sector : file.fatSectors) {
    fat[sector] = FatSector;
  }
  for (const std::uint32_t sector : file.difatSectors) {
    fat[sector] = DifatSector;
  }

  std::vector<unsigned char>& bytes = file.bytes;
  bytes.assign((std::size_t{next} + 1) * sectorSize, 0);
  auto sectorOffset = [&](std::uint32_t sector) { return (std::size_t{sector} + 1) * sectorSize; };
  auto writeChain = [&](const std::vector<std::uint32_t>& chain,
                        const std::vector<unsigned char>& data) {
    for (std::size_t at = 0; at < data.size(); ++at) {
      bytes[sectorOffset(chain[at / sectorSize]) + at % sectorSize] = data[at];
    }
  };
  for (std::size_t at = 1; at < count; ++at) {
    if (!nodes_[at].storage && nodes_[at].bytes.size() >= MiniStreamCutoff) {
      std::vector<std::uint32_t> chain;
      for (std::uint32_t sector = start[at]; sector != EndOfChain; sector = fat[sector]) {
        chain.push_back(sector);
      }
      writeChain(chain, nodes_[at].bytes);
    }
  }
  writeChain(miniStreamChain, miniStream);
  std::vector<unsigned char> miniFatBytes(file.miniFatSectors.size() * sectorSize, 0xFF);
  for (std::size_t at = 0; at < miniFat.size(); ++at) {
    Put(miniFatBytes, at * 4, miniFat[at], 4);
  }
  writeChain(file.miniFatSectors, miniFatBytes);
  for (std::size_t at = 0; at < fat.size(); ++at) {
    Put(bytes, sectorOffset(file.fatSectors[at / numbersPerSector]) + (at % numbersPerSector) * 4,
        fat[at], 4);
  }
  for (std::size_t at = 0; at < difatCount; ++at) {
    const std::size_t offset = sectorOffset(file.difatSectors[at]);
    for (std::size_t slot = 0; slot + 1 < numbersPerSector; ++slot) {
      const std::size_t listed = HeaderDifatEntries + at * (numbersPerSector - 1) + slot;
      Put(bytes, offset + slot * 4, listed < fatCount ? file.fatSectors[listed] : FreeSector, 4);
    }
    Put(bytes, offset + (numbersPerSector - 1) * 4,
        at + 1 < difatCount ? file.difatSectors[at + 1] : EndOfChain, 4);
  }

  // The directory: each storage's children in a balanced tree, black but for the nodes of an
  // incomplete last level, which are red, so that every path holds as many black nodes.
  std::vector<std::uint32_t> left(count, NoStream);
  std::vector<std::uint32_t> right(count, NoStream);
  std::vector<std::uint32_t> child(count, NoStream);
  std::vector<bool> red(count, false);
  for (std::size_t storage = 0; storage < count; ++storage) {
    std::vector<std::size_t> children;
    for (std::size_t at = 1; at < count; ++at) {
      if (nodes_[at].parent == storage && nodes_[storage].storage) {
        children.push_back(at);
      }
    }
    std::ranges::sort(children, [this](std::size_t a, std::size_t b) {
      return Before(nodes_[a].name, nodes_[b].name);
    });
    std::size_t fullLevels = 0;
    while ((std::size_t{1} << (fullLevels + 1)) - 1 <= children.size()) {
      ++fullLevels;
    }
    std::function<std::uint32_t(std::size_t, std::size_t, std::size_t)> build =
        [&](std::size_t from, std::size_t to, std::size_t depth) -> std::uint32_t {
      if (from >= to) {
        return NoStream;
      }
      const std::size_t middle = from + (to - from) / 2;
      const std::size_t node = children[middle];
      red[node] = depth >= fullLevels;
      left[node] = build(from, middle, depth + 1);
      right[node] = build(middle + 1, to, depth + 1);
      return static_cast<std::uint32_t>(node);
    };
    child[storage] = build(0, children.size(), 0);
  }
  for (std::size_t at = 0; at < SectorsFor(count, perSector) * perSector; ++at) {
    const std::size_t offset =
        sectorOffset(file.directorySectors[at / perSector]) + (at % perSector) * 128;
    Put(bytes, offset + 0x44, NoStream, 4);
    Put(bytes, offset + 0x48, NoStream, 4);
    Put(bytes, offset + 0x4C, NoStream, 4);
    if (at >= count) {
      continue;
    }
    const Node& node = nodes_[at];
    file.entries[node.path] = static_cast<std::uint32_t>(at);
    const std::u16string name = node.name.substr(0, 31);
    for (std::size_t unit = 0; unit < name.size(); ++unit) {
      Put(bytes, offset + unit * 2, name[unit], 2);
    }
    Put(bytes, offset + 0x40, (name.size() + 1) * 2, 2);
    bytes[offset + 0x42] = at == 0 ? 5 : (node.storage ? 1 : 2);
    bytes[offset + 0x43] = red[at] ? 0 : 1;
    Put(bytes, offset + 0x44, left[at], 4);
    Put(bytes, offset + 0x48, right[at], 4);
    Put(bytes, offset + 0x4C, child[at], 4);
    if (at == 0) {
      Put(bytes, offset + 0x74, miniStreamChain.empty() ? EndOfChain : miniStreamChain.front(), 4);
      Put(bytes, offset + 0x78, miniStream.size(), 8);
    } else if (!node.storage) {
      Put(bytes, offset + 0x74, start[at], 4);
      Put(bytes, offset + 0x78, node.bytes.size(), 8);
    }
  }

  // The header.
  constexpr unsigned char Signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(Signature), std::end(Signature), bytes.begin());
  Put(bytes, 0x18, 0x003E, 2);
  Put(bytes, 0x1A, majorVersion_, 2);
  Put(bytes, 0x1C, 0xFFFE, 2);
  Put(bytes, 0x1E, majorVersion_ == 4 ? 12 : 9, 2);
  Put(bytes, 0x20, 6, 2);
  Put(bytes, 0x28, majorVersion_ == 4 ? file.directorySectors.size() : 0, 4);
  Put(bytes, 0x2C, fatCount, 4);
  Put(bytes, 0x30, file.directorySectors.front(), 4);
  Put(bytes, 0x38, MiniStreamCutoff, 4);
  Put(bytes, 0x3C, file.miniFatSectors.empty() ? EndOfChain : file.miniFatSectors.front(), 4);
  Put(bytes, 0x40, file.miniFatSectors.size(), 4);
  Put(bytes, 0x44, file.difatSectors.empty() ? EndOfChain : file.difatSectors.front(), 4);
  Put(bytes, 0x48, difatCount, 4);
  for (std::size_t slot = 0; slot < HeaderDifatEntries; ++slot) {
    Put(bytes, 0x4C + slot * 4, slot < fatCount ? file.fatSectors[slot] : FreeSector, 4);
  }
  return file;
}
