// Reads a section of a drawing of the 2004 format through its file header, page map and section
// map, page by page, as the format lays them out.
#include "scan/dwg/Pages2004.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "scan/EInOutError.h"
#include "scan/dwg/DamagedDrawing.h"
#include "scan/dwg/FileHeader2004.h"
#include "scan/dwg/LittleEndian.h"
#include "scan/dwg/Lz77Of2004.h"

namespace dwg {
namespace {

// The first word of each kind of page's header.
constexpr std::uint32_t PageMapPage = 0x41630E3B;
constexpr std::uint32_t SectionMapPage = 0x4163003B;
constexpr std::uint32_t DataPage = 0x4163043B;
// A system page's header (the maps') is in the clear; a data page's is encrypted.
constexpr std::size_t SystemPageHeaderSize = 0x14;
constexpr std::size_t DataPageHeaderSize = 0x20;
constexpr std::uint32_t SystemCompression = 2;
// A data page's header is XORed, word by word, with this number XORed with the page's address.
constexpr std::uint32_t PageHeaderMask = 0x4164536B;
constexpr std::size_t SectionMapHeaderSize = 0x14;
constexpr std::size_t SectionDescriptionSize = 0x60;
constexpr std::size_t SectionNameSize = 0x40;
constexpr std::size_t SectionPageEntrySize = 0x10;
// A compressed page of a section decompresses to at most this; the format's pages hold 0x7400.
constexpr std::uint32_t MostPageData = 0x100000;

std::string Number(std::uint64_t value) { return std::to_string(value); }

class PagedFile {
 public:
  PagedFile(os::ByteSource& file, std::uint64_t size) : file_(file), size_(size) {}

  [[nodiscard]] std::uint64_t Size() const { return size_; }

  // Fills `into` from `offset`, which with its length must lie within the file's size.
  void Read(std::uint64_t offset, std::span<unsigned char> into, const std::string& what) {
    if (offset > size_ || size_ - offset < into.size()) {
      throw EDamagedDrawing(what + " at offset " + Number(offset) + " lies past the file's end",
                            offset);
    }
    std::size_t got = 0;
    while (got < into.size()) {
      const std::size_t count = file_.ReadAt(offset + got, into.subspan(got));
      if (count == 0) {
        throw EInOutError(ReadBeyondEndOfFile);  // the file shrank while it was read
      }
      got += count;
    }
  }

  std::vector<unsigned char> Bytes(std::uint64_t offset, std::uint64_t count,
                                   const std::string& what) {
    if (offset > size_ || size_ - offset < count) {
      throw EDamagedDrawing(what + " at offset " + Number(offset) + " lies past the file's end",
                            offset);
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    Read(offset, bytes, what);
    return bytes;
  }

  // The decompressed data of the page map's or the section map's page at `address`.
  std::vector<unsigned char> SystemSection(std::uint64_t address, std::uint32_t type,
                                           const std::string& what) {
    const std::vector<unsigned char> header = Bytes(address, SystemPageHeaderSize, what);
    if (Le32(header, 0) != type) {
      throw EDamagedDrawing(what + " at offset " + Number(address) + " is not a page of its kind",
                            address);
    }
    const std::uint32_t decompressed = Le32(header, 4);
    const std::uint32_t compressed = Le32(header, 8);
    if (Le32(header, 0xC) != SystemCompression) {
      throw EDamagedDrawing(what + " at offset " + Number(address) + " is not compressed as the " +
                                "format's maps are",
                            address);
    }
    if (decompressed > SystemSectionLimit(size_)) {
      throw EDamagedDrawing(what + " at offset " + Number(address) + " claims " +
                                Number(decompressed) + " bytes, more than the file can hold",
                            address);
    }
    const std::vector<unsigned char> data =
        Bytes(address + SystemPageHeaderSize, compressed, what + "'s data");
    try {
      return DecompressLz77Of2004(data, decompressed, address + SystemPageHeaderSize);
    } catch (const EDamagedDrawing& damage) {
      throw EDamagedDrawing(what + " at offset " + Number(address) + ": " + damage.what(),
                            damage.At());
    }
  }

 private:
  os::ByteSource& file_;
  std::uint64_t size_;
};

// A page's header, decrypted with its address.
struct DataPageHeader {
  std::uint32_t type = 0;
  std::uint32_t section = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t pageSize = 0;
  std::uint32_t start = 0;
};

DataPageHeader DecryptPageHeader(std::span<const unsigned char> bytes, std::uint64_t address) {
  const std::uint32_t mask = PageHeaderMask ^ static_cast<std::uint32_t>(address);
  DataPageHeader header;
  header.type = Le32(bytes, 0) ^ mask;
  header.section = Le32(bytes, 4) ^ mask;
  header.dataSize = Le32(bytes, 8) ^ mask;
  header.pageSize = Le32(bytes, 0xC) ^ mask;
  header.start = Le32(bytes, 0x10) ^ mask;
  return header;
}

}  // namespace

std::uint64_t SystemSectionLimit(std::uint64_t fileSize) { return fileSize + (64U << 10U); }

std::map<std::uint32_t, PageAt> ParsePageMap2004(std::span<const unsigned char> map,
                                                 std::uint64_t fileSize, std::uint64_t at) {
  std::map<std::uint32_t, PageAt> pages;
  std::uint64_t address = FirstPageAt;
  std::size_t position = 0;
  while (map.size() - position >= 8) {
    const auto number = static_cast<std::int32_t>(Le32(map, position));
    const std::uint32_t size = Le32(map, position + 4);
    position += 8;
    if (number < 0) {
      // A free gap: its parent, left and right in the tree of gaps, and a zero.
      position = std::min(map.size(), position + 16);
    } else if (number > 0) {
      if (!pages.emplace(static_cast<std::uint32_t>(number), PageAt{address, size}).second) {
        throw EDamagedDrawing("the page map at offset " + Number(at) + " lists page " +
                                  Number(static_cast<std::uint32_t>(number)) + " twice",
                              at);
      }
    }
    address += size;
    if (address > fileSize && number > 0) {
      throw EDamagedDrawing("the page map at offset " + Number(at) + " places page " +
                                Number(static_cast<std::uint32_t>(number)) + " past the file's end",
                            at);
    }
  }
  return pages;
}

std::vector<SectionDescription> ParseSectionMap2004(std::span<const unsigned char> map,
                                                    std::uint64_t at) {
  const auto damaged = [at](const std::string& why) {
    return EDamagedDrawing("the section map at offset " + Number(at) + " " + why, at);
  };
  if (map.size() < SectionMapHeaderSize) {
    throw damaged("is shorter than its header");
  }
  const std::uint32_t count = Le32(map, 0);
  std::size_t position = SectionMapHeaderSize;
  std::vector<SectionDescription> sections;
  for (std::uint32_t index = 0; index < count; ++index) {
    if (map.size() - position < SectionDescriptionSize) {
      throw damaged("ends inside section " + Number(index) + " of the " + Number(count) +
                    " it claims");
    }
    SectionDescription section;
    section.size = Le64(map, position);
    const std::uint32_t pageCount = Le32(map, position + 8);
    section.maxPageSize = Le32(map, position + 0xC);
    section.compressed = Le32(map, position + 0x14) == 2;
    section.id = Le32(map, position + 0x18);
    section.encrypted = Le32(map, position + 0x1C) == 1;
    const auto name = map.subspan(position + 0x20, SectionNameSize);
    section.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    position += SectionDescriptionSize;
    if (pageCount > (map.size() - position) / SectionPageEntrySize) {
      throw damaged("gives section " + section.name + " more pages than it holds");
    }
    for (std::uint32_t page = 0; page < pageCount; ++page) {
      section.pages.push_back(
          {Le32(map, position), Le32(map, position + 4), Le64(map, position + 8)});
      position += SectionPageEntrySize;
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

std::optional<std::uint64_t> Section2004::FileOffsetOf(std::uint64_t offset) const {
  const auto after = std::ranges::upper_bound(pieces, offset, {}, &Piece::start);
  if (after == pieces.begin()) {
    return std::nullopt;
  }
  const Piece& piece = *std::prev(after);
  if (!piece.stored || offset - piece.start >= piece.length) {
    return std::nullopt;
  }
  return piece.fileOffset + (offset - piece.start);
}

std::optional<Section2004> ReadSection2004(os::ByteSource& source, std::string_view name,
                                           std::uint64_t most) {
  const std::optional<std::uint64_t> size = source.CurrentSize();
  if (!size) {
    throw std::invalid_argument("a stream has no page map that can be read");
  }
  PagedFile file(source, *size);
  const FileHeader2004 header =
      ReadFileHeader2004(file.Bytes(EncryptedHeaderAt, EncryptedHeaderSize, "the file header"));
  const std::map<std::uint32_t, PageAt> pages =
      ParsePageMap2004(file.SystemSection(header.pageMapAddress, PageMapPage, "the page map"),
                       *size, header.pageMapAddress);
  const auto sectionMapPage = pages.find(header.sectionMapId);
  if (sectionMapPage == pages.end()) {
    throw EDamagedDrawing("the page map lists no page " + Number(header.sectionMapId) +
                              ", where the header puts the section map",
                          header.pageMapAddress);
  }
  const std::uint64_t mapAt = sectionMapPage->second.address;
  const std::vector<SectionDescription> sections =
      ParseSectionMap2004(file.SystemSection(mapAt, SectionMapPage, "the section map"), mapAt);
  const auto found = std::ranges::find(sections, name, &SectionDescription::name);
  if (found == sections.end()) {
    return std::nullopt;
  }
  const SectionDescription& section = *found;
  const std::string named = "the section " + section.name;
  if (section.encrypted) {
    throw EDamagedDrawing(named + " is encrypted", mapAt);
  }
  if (section.size > most || (!section.compressed && section.size > *size)) {
    throw EDamagedDrawing(
        named + " claims " + Number(section.size) + " bytes, more than " +
            (section.size > most ? "the " + Number(most) + " that are read" : "the file holds"),
        mapAt);
  }
  if (section.compressed && section.maxPageSize > MostPageData) {
    throw EDamagedDrawing(named + " claims pages of " + Number(section.maxPageSize) + " bytes",
                          mapAt);
  }

  Section2004 read;
  read.data.assign(static_cast<std::size_t>(section.size), 0);
  std::vector<std::pair<Section2004::Piece, std::uint32_t>> pieces;  // with their page numbers
  std::set<std::uint32_t> seen;
  for (const SectionPage& listed : section.pages) {
    const std::string page = "page " + Number(listed.number) + " of " + named;
    if (!seen.insert(listed.number).second) {
      throw EDamagedDrawing(page + " is listed twice", mapAt);
    }
    const auto placed = pages.find(listed.number);
    if (placed == pages.end()) {
      throw EDamagedDrawing(page + " is not in the page map", mapAt);
    }
    const std::uint64_t address = placed->second.address;
    const DataPageHeader pageHeader =
        DecryptPageHeader(file.Bytes(address, DataPageHeaderSize, page + "'s header"), address);
    const std::string where = page + " at offset " + Number(address);
    if (pageHeader.type != DataPage || pageHeader.section != section.id) {
      throw EDamagedDrawing(where + " has no header of a page of that section there", address);
    }
    if (pageHeader.start != listed.start || pageHeader.dataSize != listed.dataSize) {
      throw EDamagedDrawing(where + " disagrees with the section map on its data's place", address);
    }
    if (placed->second.size < DataPageHeaderSize ||
        listed.dataSize > placed->second.size - DataPageHeaderSize) {
      throw EDamagedDrawing(where + " holds more data than its page's size", address);
    }
    if (listed.start > section.size) {
      throw EDamagedDrawing(where + " starts past the section's end", address);
    }
    const std::uint64_t room = section.size - listed.start;
    Section2004::Piece piece{address + DataPageHeaderSize, listed.start, 0, !section.compressed};
    if (section.compressed) {
      const std::vector<unsigned char> data =
          file.Bytes(piece.fileOffset, listed.dataSize, where + "'s data");
      const std::vector<unsigned char> out = DecompressLz77Of2004(
          data, static_cast<std::size_t>(std::min<std::uint64_t>(section.maxPageSize, room)),
          piece.fileOffset);
      std::ranges::copy(out, read.data.begin() + static_cast<std::ptrdiff_t>(listed.start));
      piece.length = out.size();
    } else {
      if (listed.dataSize > room) {
        throw EDamagedDrawing(where + " runs past the section's end", address);
      }
      file.Read(
          piece.fileOffset,
          std::span(read.data).subspan(static_cast<std::size_t>(listed.start), listed.dataSize),
          where + "'s data");
      piece.length = listed.dataSize;
    }
    pieces.emplace_back(piece, listed.number);
  }
  std::ranges::sort(pieces, {}, [](const auto& piece) { return piece.first.start; });
  for (std::size_t index = 1; index < pieces.size(); ++index) {
    const auto& [before, beforeNumber] = pieces[index - 1];
    const auto& [piece, number] = pieces[index];
    if (before.start + before.length > piece.start) {
      throw EDamagedDrawing(
          "pages " + Number(beforeNumber) + " and " + Number(number) + " of " + named + " overlap",
          piece.fileOffset);
    }
  }
  for (const auto& entry : pieces) {
    read.pieces.push_back(entry.first);
  }
  return read;
}

}  // namespace dwg
