// Reads a 2007 drawing's file header, page map and section map, and its project section, each
// count and address checked against the file's size and the limits before it is used.
#include "Drawing2007.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Lz77Of2007.h"
#include "ReedSolomon2007.h"
#include "scan/DrawingHeader.h"
#include "scan/MarkerSearch.h"

namespace {

// The coded file header: three codewords of 239 data bytes from 0x80 on.
constexpr std::uint64_t FileHeaderAt = 0x80;
constexpr std::size_t FileHeaderCodedSize = 0x3D8;
constexpr std::size_t FileHeaderCodewords = 3;
// Its data: three 64-bit check values, the compressed length (negative: stored as it is), another
// length, then the header's 34 fields of 64 bits, compressed.
constexpr std::size_t CompressedLengthAt = 24;
constexpr std::size_t HeaderDataAt = 32;
constexpr std::size_t HeaderFieldCount = 34;
// Every page's address in the page map counts from here.
constexpr std::uint64_t PagesStart = 0x480;
// A section map entry: eight 64-bit fields, the name, then seven 64-bit fields a page.
constexpr std::size_t SectionFieldsSize = 64;
constexpr std::size_t SectionPageSize = 56;
constexpr std::uint64_t SectionNameLimit = 256;
// The encoding of a section whose pages are coded.
constexpr std::uint64_t CodedEncoding = 4;
// Pages on disk are padded to a multiple of this.
constexpr std::uint64_t PagePadding = 32;
constexpr std::string_view ProjectSectionName = "AcDb:VBAProject";
constexpr std::string_view Container = "2007 drawing section AcDb:VBAProject";

// The header's fields by their index among the 34.
enum HeaderField : std::size_t {
  PageMapCorrection = 3,
  PageMapOffset = 7,
  PageMapCompressedSize = 10,
  PageMapSize = 11,
  SectionMapCompressedSize = 22,
  SectionMapId = 24,
  SectionMapSize = 25,
  SectionMapCorrection = 27,
};

std::uint64_t Little64(std::span<const unsigned char> bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t index = 8; index-- > 0;) {
    value = value << 8U | bytes[at + index];
  }
  return value;
}

std::uint64_t PaddedTo(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// Where a page lies in the file, by the page map.
struct PagePlace {
  std::uint64_t id = 0;
  std::uint64_t at = 0;
  std::uint64_t size = 0;
};

struct SectionPage {
  std::uint64_t offset = 0;  // in the section's data
  std::uint64_t id = 0;
  std::uint64_t size = 0;  // its data's size, and its size compressed
  std::uint64_t compressedSize = 0;
};

struct ProjectSection {
  std::uint64_t size = 0;
  std::uint64_t encoding = 0;
  std::vector<SectionPage> pages;
};

class Reader {
 public:
  Reader(os::ByteSource& file, std::uint64_t size) : file_(file), size_(size) {}

  std::array<std::uint64_t, HeaderFieldCount> ReadFileHeader();
  std::vector<PagePlace> ReadPageMap(const std::array<std::uint64_t, HeaderFieldCount>& header);
  std::optional<ProjectSection> ReadSectionMap(
      const std::array<std::uint64_t, HeaderFieldCount>& header,
      const std::vector<PagePlace>& pages);
  HiddenProject ReadSection(const ProjectSection& section, const std::vector<PagePlace>& pages);

 private:
  std::vector<unsigned char> ReadBytes(std::uint64_t at, std::uint64_t count);
  std::vector<unsigned char> ReadSystemPage(std::uint64_t at, std::uint64_t compressedSize,
                                            std::uint64_t size, std::uint64_t correction);
  void ReadPage(const ProjectSection& section, const SectionPage& page, const PagePlace& place,
                std::span<unsigned char> into);

  os::ByteSource& file_;
  std::uint64_t size_;
};

// `count` bytes from `at`, both checked against the file's size.
std::vector<unsigned char> Reader::ReadBytes(std::uint64_t at, std::uint64_t count) {
  if (at > size_ || count > size_ - at) {
    throw EDamaged2007(std::to_string(count) + " bytes at " + std::to_string(at) +
                       " lie beyond the end of the file");
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
  if (file_.ReadAt(at, bytes) < bytes.size()) {
    throw EDamaged2007("the file ends before byte " + std::to_string(at + count));
  }
  return bytes;
}

std::array<std::uint64_t, HeaderFieldCount> Reader::ReadFileHeader() {
  const std::vector<unsigned char> coded = ReadBytes(FileHeaderAt, FileHeaderCodedSize);
  const std::vector<unsigned char> data =
      Deinterleave2007(coded, FileHeaderCodewords, SystemPageCodewordData2007);
  std::array<unsigned char, HeaderFieldCount * 8> fields{};
  // A signed 32-bit length: negative where the fields are stored as they are.
  const auto length = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(Little64(data, CompressedLengthAt) & 0xFFFFFFFFU));
  const std::span<const unsigned char> stored = std::span(data).subspan(HeaderDataAt);
  if (length > 0) {
    if (static_cast<std::size_t>(length) > stored.size()) {
      throw EDamaged2007("its compressed length " + std::to_string(length) +
                         " exceeds its codewords");
    }
    Decompress2007(stored.first(static_cast<std::size_t>(length)), fields);
  } else {
    std::copy_n(stored.begin(), fields.size(), fields.begin());
  }
  std::array<std::uint64_t, HeaderFieldCount> header{};
  for (std::size_t index = 0; index < header.size(); ++index) {
    header[index] = Little64(fields, index * 8);
  }
  return header;
}

// A page map or section map: coded in codewords of 239 data bytes, which hold its compressed bytes
// `correction` times over, and compressed unless its compressed size reaches its size.
std::vector<unsigned char> Reader::ReadSystemPage(std::uint64_t at, std::uint64_t compressedSize,
                                                  std::uint64_t size, std::uint64_t correction) {
  if (compressedSize == 0 || size == 0 || compressedSize > SystemPageLimit2007 ||
      size > SystemPageLimit2007) {
    throw EDamaged2007("its sizes " + std::to_string(compressedSize) + " and " +
                       std::to_string(size) + " are out of bounds");
  }
  const std::uint64_t copies = std::max<std::uint64_t>(correction, 1);
  const std::uint64_t padded = PaddedTo(compressedSize, 8);
  if (copies > SystemPageLimit2007 / padded) {
    throw EDamaged2007("its correction factor " + std::to_string(correction) + " is out of bounds");
  }
  const std::uint64_t codewords = *Codewords2007(padded * copies, SystemPageCodewordData2007);
  // Only the data bytes are read: the parity of the last codewords may be cut by the file's end.
  const std::vector<unsigned char> coded = ReadBytes(at, codewords * SystemPageCodewordData2007);
  std::vector<unsigned char> data =
      Deinterleave2007(coded, static_cast<std::size_t>(codewords), SystemPageCodewordData2007);
  data.resize(static_cast<std::size_t>(compressedSize));
  if (compressedSize >= size) {
    data.resize(static_cast<std::size_t>(size));
    return data;
  }
  std::vector<unsigned char> decompressed(static_cast<std::size_t>(size));
  decompressed.resize(Decompress2007(data, decompressed));
  return decompressed;
}

std::vector<PagePlace> Reader::ReadPageMap(
    const std::array<std::uint64_t, HeaderFieldCount>& header) {
  if (header[PageMapOffset] > size_) {
    throw EDamaged2007("the page map's address " + std::to_string(header[PageMapOffset]) +
                       " lies beyond the end of the file");
  }
  const std::vector<unsigned char> map =
      ReadSystemPage(PagesStart + header[PageMapOffset], header[PageMapCompressedSize],
                     header[PageMapSize], header[PageMapCorrection]);
  // Each entry: a page's size on disk and its id; the pages follow one another from PagesStart.
  // A negative id marks a gap, which still takes its room.
  std::vector<PagePlace> pages;
  std::uint64_t at = PagesStart;
  for (std::size_t entry = 0; entry + 16 <= map.size(); entry += 16) {
    const std::uint64_t size = Little64(map, entry);
    const auto id = static_cast<std::int64_t>(Little64(map, entry + 8));
    if (at > size_) {
      break;  // the pages after the file's end are not there to be read
    }
    if (id > 0) {
      pages.push_back({static_cast<std::uint64_t>(id), at, size});
    }
    at += std::min(size, size_ + 1 - at);
  }
  // The first entry of an id counts.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const PagePlace& a, const PagePlace& b) { return a.id < b.id; });
  return pages;
}

const PagePlace* PageOf(const std::vector<PagePlace>& pages, std::uint64_t id) {
  const auto place = std::lower_bound(
      pages.begin(), pages.end(), id,
      [](const PagePlace& page, std::uint64_t wanted) { return page.id < wanted; });
  return place != pages.end() && place->id == id ? &*place : nullptr;
}

// Whether the UTF-16LE name, less its trailing zero characters, is ProjectSectionName.
bool NamesProject(std::span<const unsigned char> name) {
  std::size_t length = name.size() / 2;
  while (length > 0 && name[length * 2 - 2] == 0 && name[length * 2 - 1] == 0) {
    --length;
  }
  if (length != ProjectSectionName.size()) {
    return false;
  }
  for (std::size_t index = 0; index < length; ++index) {
    if (name[index * 2] != static_cast<unsigned char>(ProjectSectionName[index]) ||
        name[index * 2 + 1] != 0) {
      return false;
    }
  }
  return true;
}

std::optional<ProjectSection> Reader::ReadSectionMap(
    const std::array<std::uint64_t, HeaderFieldCount>& header,
    const std::vector<PagePlace>& pages) {
  const PagePlace* place = PageOf(pages, header[SectionMapId]);
  if (place == nullptr) {
    throw EDamaged2007("the page map has no page " + std::to_string(header[SectionMapId]) +
                       " for the section map");
  }
  const std::vector<unsigned char> map =
      ReadSystemPage(place->at, header[SectionMapCompressedSize], header[SectionMapSize],
                     header[SectionMapCorrection]);
  const std::span<const unsigned char> entries(map);
  for (std::size_t at = 0; at + SectionFieldsSize <= entries.size();) {
    ProjectSection section;
    section.size = Little64(entries, at);
    const std::uint64_t nameLength = Little64(entries, at + 32);
    section.encoding = Little64(entries, at + 48);
    const std::uint64_t pageCount = Little64(entries, at + 56);
    at += SectionFieldsSize;
    if (at == entries.size()) {
      break;  // a last entry without a name
    }
    const std::size_t left = entries.size() - at;
    if (nameLength > SectionNameLimit || nameLength > left ||
        pageCount > (left - nameLength) / SectionPageSize) {
      throw EDamaged2007("the section map's entry at byte " +
                         std::to_string(at - SectionFieldsSize) + " runs past its end");
    }
    const bool project = NamesProject(entries.subspan(at, static_cast<std::size_t>(nameLength)));
    at += static_cast<std::size_t>(nameLength);
    for (std::uint64_t index = 0; index < pageCount; ++index, at += SectionPageSize) {
      if (project) {
        section.pages.push_back({Little64(entries, at), Little64(entries, at + 16),
                                 Little64(entries, at + 24), Little64(entries, at + 32)});
      }
    }
    if (project) {
      return section;
    }
  }
  return std::nullopt;
}

// Reads one page of the project section into `into`, its place in the section's bytes.
void Reader::ReadPage(const ProjectSection& section, const SectionPage& page,
                      const PagePlace& place, std::span<unsigned char> into) {
  const std::uint64_t compressed = page.compressedSize;
  if (compressed > HiddenBytesLimit) {
    throw EDamaged2007("its compressed size " + std::to_string(compressed) + " is out of bounds");
  }
  // A coded page takes the codewords of its data, padded; one stored as it is takes less. Where
  // the padding makes both sizes alike, the section's encoding decides.
  const std::uint64_t codewords = *Codewords2007(compressed, DataPageCodewordData2007);
  const std::uint64_t codedSize = codewords * CodewordSize2007;
  const bool coded = place.size >= codedSize && (PaddedTo(compressed, PagePadding) < codedSize ||
                                                 section.encoding == CodedEncoding);
  if (!coded && place.size < compressed) {
    throw EDamaged2007("its " + std::to_string(place.size) + " bytes on disk cannot hold its " +
                       std::to_string(compressed) + " bytes of data");
  }
  std::vector<unsigned char> data;
  if (coded) {
    data = Deinterleave2007(ReadBytes(place.at, codewords * DataPageCodewordData2007),
                            static_cast<std::size_t>(codewords), DataPageCodewordData2007);
    data.resize(static_cast<std::size_t>(compressed));
  } else {
    data = ReadBytes(place.at, compressed);
  }
  if (compressed < into.size()) {
    Decompress2007(data, into);
  } else {
    std::copy_n(data.begin(), into.size(), into.begin());
  }
}

HiddenProject Reader::ReadSection(const ProjectSection& section,
                                  const std::vector<PagePlace>& pages) {
  HiddenProject project;
  project.container = Container;
  if (section.size > HiddenBytesLimit) {
    project.problems.push_back("the section's " + std::to_string(section.size) +
                               " bytes exceed the limit of " + std::to_string(HiddenBytesLimit) +
                               "; those beyond it are not read");
  }
  const std::uint64_t held = std::min<std::uint64_t>(section.size, HiddenBytesLimit);
  // The bytes up to the end of the last page there is: a section's pages of zeros only are not
  // written, and a damaged map's size is not taken on trust.
  std::uint64_t end = 0;
  for (const SectionPage& page : section.pages) {
    if (PageOf(pages, page.id) != nullptr && page.offset <= held &&
        page.size <= held - page.offset) {
      end = std::max(end, page.offset + page.size);
    }
  }
  project.bytes.resize(static_cast<std::size_t>(end));
  bool first = true;
  for (std::size_t index = 0; index < section.pages.size(); ++index) {
    const SectionPage& page = section.pages[index];
    const std::string which =
        "page " + std::to_string(index) + " (id " + std::to_string(page.id) + ")";
    const PagePlace* place = PageOf(pages, page.id);
    if (place == nullptr) {
      project.problems.push_back(which + ": the page map does not hold it");
      continue;
    }
    if (first) {
      project.storedAt = place->at;
      first = false;
    }
    if (page.offset > held || page.size > held - page.offset) {
      project.problems.push_back(which + ": its " + std::to_string(page.size) + " bytes at " +
                                 std::to_string(page.offset) + " lie beyond the " +
                                 std::to_string(held) + " bytes read of the section");
      continue;
    }
    try {
      ReadPage(
          section, page, *place,
          std::span(project.bytes)
              .subspan(static_cast<std::size_t>(page.offset), static_cast<std::size_t>(page.size)));
    } catch (const EDamaged2007& damage) {
      project.problems.push_back(which + ": " + damage.what());
    }
  }
  const std::size_t marker = FindMarker(project.bytes);
  project.markerOffset = marker == NoMarker ? project.bytes.size() : marker;
  return project;
}

}  // namespace

bool Recognises2007(std::span<const unsigned char> firstBytes) {
  // Compared as bytes: every file without the marker is asked, and most are no drawing.
  constexpr std::array<unsigned char, 11> Start = {'A', 'C', '1', '0', '2', '1', 0, 0, 0, 0, 0};
  return firstBytes.size() >= Start.size() &&
         std::equal(Start.begin(), Start.end(), firstBytes.begin());
}

std::optional<HiddenProject> Find2007Project(os::ByteSource& file, std::uint64_t size,
                                             std::span<const unsigned char> firstBytes) {
  const std::optional<DrawingHeader> drawing = ReadDrawingHeader(firstBytes);
  if (!drawing || drawing->DataEncrypted()) {
    return std::nullopt;  // an encrypted drawing's sections cannot be seen; the scan says so
  }
  Reader reader(file, size);
  std::string reading = "its file header";
  std::optional<ProjectSection> section;
  std::vector<PagePlace> pages;
  try {
    const std::array<std::uint64_t, HeaderFieldCount> header = reader.ReadFileHeader();
    reading = "its page map";
    pages = reader.ReadPageMap(header);
    reading = "its section map";
    section = reader.ReadSectionMap(header, pages);
  } catch (const EDamaged2007& damage) {
    // Where the header names a project section that its maps no longer show, the project was not
    // seen, which is not "no project".
    const std::uint32_t address = drawing->projectSectionAddress.value_or(0);
    if (address == 0) {
      return std::nullopt;
    }
    HiddenProject unseen;
    unseen.container = Container;
    unseen.storedAt = address;
    unseen.problems.push_back("the header names a project section at " + std::to_string(address) +
                              ", but " + reading + " could not be read: " + damage.what());
    return unseen;
  }
  if (!section) {
    return std::nullopt;
  }
  HiddenProject project = reader.ReadSection(*section, pages);
  if (project.markerOffset == project.bytes.size() && project.problems.empty()) {
    return std::nullopt;  // read whole, and no project in it
  }
  return project;
}

const HiddenFormat Drawing2007Format{"2007 drawing", Recognises2007, Find2007Project};
