// Lays out 2007 drawings for tests from the format's documented facts: coded and plain pages,
// the format's LZ77 variant, the maps that place the pages.
#include "Drawing2007Writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

constexpr std::size_t Codeword = 255;
constexpr std::size_t DataPageData = 251;
constexpr std::size_t SystemPageData = 239;
constexpr std::uint64_t PagesStart = 0x480;

void Put64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value) {
  for (std::size_t index = 0; index < 8; ++index) {
    bytes[at + index] = static_cast<unsigned char>(value >> (8 * index));
  }
}

void Append64(std::vector<unsigned char>& bytes, std::uint64_t value) {
  bytes.resize(bytes.size() + 8);
  Put64(bytes, bytes.size() - 8, value);
}

std::size_t PaddedTo(std::size_t value, std::size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// Parity stands in as noise: no reader corrects with it, and a reader that took it for data would
// read noise. It never holds 56 00, so no marker can be made of it.
unsigned char Noise(std::size_t index) {
  return static_cast<unsigned char>(0x80U | ((index * 37U + 11U) & 0x7FU));
}

// `data` padded with zeros to `codewords` codewords of `dataPerCodeword` bytes and interleaved:
// byte j of codeword i at i + j * codewords, parity after the data bytes of each; then padded to
// 32.
std::vector<unsigned char> Interleaved(std::vector<unsigned char> data, std::size_t codewords,
                                       std::size_t dataPerCodeword) {
  data.resize(codewords * dataPerCodeword);
  std::vector<unsigned char> coded(PaddedTo(codewords * Codeword, 32));
  for (std::size_t codeword = 0; codeword < codewords; ++codeword) {
    for (std::size_t byte = 0; byte < Codeword; ++byte) {
      coded[codeword + byte * codewords] = byte < dataPerCodeword
                                               ? data[codeword * dataPerCodeword + byte]
                                               : Noise(codeword * Codeword + byte);
    }
  }
  return coded;
}

// Where each byte of a literal run is stored. A run is stored in 32-byte blocks whose four 8-byte
// groups come in reverse order, then its last 0 to 31 bytes as pieces: "n@k" puts the next n bytes
// at k, two or three bytes reversed, sixteen as two swapped halves of eight.
const std::array<const char*, 32> TailLayout = {
    "",
    "1@0",
    "2@0",
    "3@0",
    "4@0",
    "1@4 4@0",
    "1@5 4@1 1@0",
    "2@5 4@1 1@0",
    "8@0",
    "1@8 8@0",
    "1@9 8@1 1@0",
    "2@9 8@1 1@0",
    "4@8 8@0",
    "1@12 4@8 8@0",
    "1@13 4@9 8@1 1@0",
    "2@13 4@9 8@1 1@0",
    "16@0",
    "8@9 1@8 8@0",
    "1@17 16@1 1@0",
    "3@16 16@0",
    "4@16 16@0",
    "1@20 4@16 16@0",
    "2@20 4@16 16@0",
    "3@20 4@16 16@0",
    "8@16 16@0",
    "8@17 1@16 16@0",
    "1@25 8@17 1@16 16@0",
    "2@25 8@17 1@16 16@0",
    "4@24 8@16 16@0",
    "1@28 4@24 8@16 16@0",
    "2@28 4@24 8@16 16@0",
    "1@30 4@26 8@18 16@2 2@0",
};

// The codewords that hold `size` bytes padded to a multiple of 8.
std::size_t CodewordsFor(std::size_t size, std::size_t dataPerCodeword) {
  return PaddedTo(PaddedTo(size, 8), dataPerCodeword) / dataPerCodeword;
}

void AppendLiterals(std::vector<unsigned char>& out, const unsigned char* run, std::size_t count) {
  const std::size_t start = out.size();
  out.resize(start + count);
  std::size_t done = 0;
  for (; count - done >= 32; done += 32) {
    for (std::size_t group = 0; group < 4; ++group) {
      for (std::size_t byte = 0; byte < 8; ++byte) {
        out[start + done + (3 - group) * 8 + byte] = run[done + group * 8 + byte];
      }
    }
  }
  std::size_t next = done;
  for (const char* piece = TailLayout[count - done]; *piece != '\0';) {
    char* end = nullptr;
    const auto size = static_cast<std::size_t>(std::strtoul(piece, &end, 10));
    const auto at = static_cast<std::size_t>(std::strtoul(end + 1, &end, 10));
    piece = *end == ' ' ? end + 1 : end;
    for (std::size_t index = 0; index < size; ++index, ++next) {
      std::size_t to = at + index;
      if (size == 2 || size == 3) {
        to = at + size - 1 - index;
      } else if (size == 16) {
        to = at + (index + 8) % 16;
      }
      out[start + done + to] = run[next];
    }
  }
}

// A run's length where no count in a copy's last byte holds it: 8 to 22 in the opcode, more in
// the bytes that follow.
void AppendLiteralLength(std::vector<unsigned char>& out, std::size_t count) {
  if (count < 0x17) {
    out.push_back(static_cast<unsigned char>(count - 8));
    return;
  }
  out.push_back(0x0F);
  std::size_t left = count - 0x17;
  if (left < 0xFF) {
    out.push_back(static_cast<unsigned char>(left));
    return;
  }
  out.push_back(0xFF);
  left -= 0xFF;
  for (;; left -= 0xFFFF) {
    const std::size_t word = std::min<std::size_t>(left, 0xFFFF);
    out.push_back(static_cast<unsigned char>(word));
    out.push_back(static_cast<unsigned char>(word >> 8));
    if (word != 0xFFFF) {
      break;
    }
  }
}

struct Copy {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// A copy of `length` (3 to 255) bytes from `offset` (1 to 65535) back; `literals` (0 to 7) in
// its last byte count the literal bytes that follow it.
void AppendCopy(std::vector<unsigned char>& out, Copy copy, std::size_t literals) {
  const std::size_t back = copy.offset - 1;
  if (copy.length <= 14 && copy.offset <= 512) {
    // Opcodes 0x30 to 0xEF: the length in the high nibble (0xFX would read as another copy).
    out.push_back(static_cast<unsigned char>(copy.length << 4 | (back & 0x0F)));
    out.push_back(static_cast<unsigned char>((back >> 4) << 3 | literals));
  } else if (copy.length <= 18 && copy.offset <= 8192) {
    out.push_back(static_cast<unsigned char>(0x10 | (copy.length - 3)));
    out.push_back(static_cast<unsigned char>(back & 0xFF));
    out.push_back(static_cast<unsigned char>((back >> 8) << 3 | literals));
  } else {
    // Opcode 0x2X without bit 3: a 16-bit offset taken as it is, the length's low three bits
    // in the opcode and the rest in the last byte.
    out.push_back(static_cast<unsigned char>(0x20 | (copy.length & 7)));
    out.push_back(static_cast<unsigned char>(copy.offset & 0xFF));
    out.push_back(static_cast<unsigned char>(copy.offset >> 8));
    out.push_back(static_cast<unsigned char>((copy.length & 0xF8) | literals));
  }
}

// The longest earlier occurrence of the bytes at `at`, through chains of 3-byte prefixes.
class CopyFinder {
 public:
  explicit CopyFinder(const std::vector<unsigned char>& data) : data_(data) {}

  Copy Longest(std::size_t at) {
    Copy best;
    if (at + 3 > data_.size()) {
      return best;
    }
    auto& chain = chains_[Key(at)];
    std::size_t tried = 0;
    for (auto from = chain.rbegin(); from != chain.rend() && tried < 64; ++from, ++tried) {
      if (at - *from > 0xFFFF) {
        break;
      }
      std::size_t length = 0;
      while (at + length < data_.size() && length < 255 &&
             data_[*from + length] == data_[at + length]) {
        ++length;
      }
      if (length > best.length) {
        best = {at - *from, length};
      }
    }
    return best.length >= 3 ? best : Copy{};
  }

  void Add(std::size_t at) {
    if (at + 3 <= data_.size()) {
      chains_[Key(at)].push_back(at);
    }
  }

 private:
  [[nodiscard]] std::uint32_t Key(std::size_t at) const {
    return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
           static_cast<std::uint32_t>(data_[at + 2]) << 16;
  }

  const std::vector<unsigned char>& data_;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> chains_;
};

struct PageEntry {
  std::int64_t id = 0;
  std::vector<unsigned char> bytes;  // on disk
};

struct SectionPageRecord {
  std::uint64_t offset, size, id, uncompressed, compressed;
};

// A system page: its compressed bytes (or its bytes, when they do not shrink) padded to 8, as
// many times as `correction` says, coded in codewords of 239 data bytes.
std::vector<unsigned char> SystemPage(const std::vector<unsigned char>& data,
                                      std::uint64_t correction, std::uint64_t& compressedSize) {
  std::vector<unsigned char> stored = Compress2007(data);
  if (stored.empty() || stored.size() >= data.size()) {
    stored = data;
  }
  compressedSize = stored.size();
  stored.resize(PaddedTo(stored.size(), 8));
  std::vector<unsigned char> repeated;
  for (std::uint64_t copy = 0; copy < correction; ++copy) {
    repeated.insert(repeated.end(), stored.begin(), stored.end());
  }
  return Interleaved(repeated, CodewordsFor(repeated.size(), SystemPageData), SystemPageData);
}

}  // namespace

std::vector<unsigned char> Compress2007(const std::vector<unsigned char>& data) {
  // The first instruction is a run of at least 8 literal bytes.
  if (data.size() < 8) {
    return {};
  }
  CopyFinder finder(data);
  std::vector<unsigned char> out;
  std::size_t runStart = 0;
  std::size_t at = 8;
  for (std::size_t index = 0; index < at; ++index) {
    finder.Add(index);
  }
  // The pending copy: its last byte is written once the literals after it are known.
  bool afterCopy = false;
  Copy pending;
  auto flush = [&](std::size_t runEnd) {
    const std::size_t literals = runEnd - runStart;
    if (afterCopy) {
      AppendCopy(out, pending, literals >= 1 && literals <= 7 ? literals : 0);
      if (literals >= 8) {
        AppendLiteralLength(out, literals);
      }
    } else {
      AppendLiteralLength(out, literals);
    }
    AppendLiterals(out, data.data() + runStart, literals);
  };
  while (at < data.size()) {
    const Copy copy = finder.Longest(at);
    if (copy.length == 0) {
      finder.Add(at);
      ++at;
      continue;
    }
    flush(at);
    pending = copy;
    afterCopy = true;
    for (std::size_t index = 0; index < copy.length; ++index) {
      finder.Add(at + index);
    }
    at += copy.length;
    runStart = at;
  }
  flush(data.size());
  return out;
}

WrittenDrawing2007 WriteDrawing2007(const Drawing2007Layout& layout) {
  WrittenDrawing2007 written;
  std::vector<PageEntry> pages;  // in file order
  std::int64_t nextId = 1;
  std::vector<unsigned char> sectionMap;
  std::vector<std::vector<std::size_t>> pageIndexes;  // each section's pages among `pages`
  for (const Drawing2007Section& section : layout.sections) {
    std::vector<SectionPageRecord> records;
    std::vector<PageEntry> sectionPages;
    for (std::size_t offset = 0; offset < section.data.size(); offset += section.pageSize) {
      const std::vector<unsigned char> data(
          section.data.begin() + static_cast<std::ptrdiff_t>(offset),
          section.data.begin() + static_cast<std::ptrdiff_t>(
                                     std::min(offset + section.pageSize, section.data.size())));
      std::vector<unsigned char> stored = section.compressed ? Compress2007(data) : data;
      if (stored.empty() || stored.size() >= data.size()) {
        stored = data;
      }
      PageEntry page{nextId++, {}};
      if (section.coded) {
        page.bytes = Interleaved(stored, CodewordsFor(stored.size(), DataPageData), DataPageData);
      } else {
        page.bytes = stored;
        page.bytes.resize(PaddedTo(stored.size(), 32));
      }
      records.push_back({offset, page.bytes.size(), static_cast<std::uint64_t>(page.id),
                         data.size(), stored.size()});
      sectionPages.push_back(std::move(page));
    }
    if (layout.pagesReversed) {
      pages.push_back({-nextId++, std::vector<unsigned char>(64, 0x41)});
      std::reverse(sectionPages.begin(), sectionPages.end());
    }
    std::vector<std::size_t> indexes;
    for (PageEntry& page : sectionPages) {
      pages.push_back(std::move(page));
    }
    for (const SectionPageRecord& record : records) {
      for (std::size_t index = 0; index < pages.size(); ++index) {
        if (pages[index].id == static_cast<std::int64_t>(record.id)) {
          indexes.push_back(index);
        }
      }
    }
    pageIndexes.push_back(indexes);
    // The section's entry: its size, its page size, not encrypted, a hash, the name's bytes, 0,
    // its encoding (4: coded), its pages; the name in UTF-16LE with its terminating zero; then
    // offset, size on disk, id, size, compressed size, checksum and CRC of each page.
    Append64(sectionMap, section.data.size());
    Append64(sectionMap, section.pageSize);
    Append64(sectionMap, 0);
    Append64(sectionMap, 0x4A0204 + sectionMap.size());
    Append64(sectionMap, (section.name.size() + 1) * 2);
    Append64(sectionMap, 0);
    Append64(sectionMap, section.coded ? 4 : 1);
    Append64(sectionMap, records.size());
    for (const char c : section.name) {
      sectionMap.push_back(static_cast<unsigned char>(c));
      sectionMap.push_back(0);
    }
    sectionMap.push_back(0);
    sectionMap.push_back(0);
    for (const SectionPageRecord& record : records) {
      for (const std::uint64_t field : {record.offset, record.size, record.id, record.uncompressed,
                                        record.compressed, std::uint64_t{0}, std::uint64_t{0}}) {
        Append64(sectionMap, field);
      }
    }
  }
  std::uint64_t sectionMapCompressed = 0;
  const std::int64_t sectionMapId = nextId++;
  pages.push_back({sectionMapId, SystemPage(sectionMap, layout.correction, sectionMapCompressed)});
  const std::size_t sectionMapIndex = pages.size() - 1;

  // The page map lists every page, itself last; its own size on disk is found by writing it
  // until that size no longer changes.
  const std::int64_t pageMapId = nextId++;
  std::vector<unsigned char> pageMap;
  std::vector<unsigned char> pageMapPage;
  std::uint64_t pageMapCompressed = 0;
  std::uint64_t pageMapSize = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    pageMap.clear();
    for (const PageEntry& page : pages) {
      Append64(pageMap, page.bytes.size());
      Append64(pageMap, static_cast<std::uint64_t>(page.id));
    }
    Append64(pageMap, pageMapSize);
    Append64(pageMap, static_cast<std::uint64_t>(pageMapId));
    pageMapPage = SystemPage(pageMap, layout.correction, pageMapCompressed);
    if (pageMapPage.size() == pageMapSize) {
      break;
    }
    pageMapSize = pageMapPage.size();
  }
  pages.push_back({pageMapId, pageMapPage});

  // The pages follow one another from 0x480.
  std::vector<std::uint64_t> pageAt;
  std::uint64_t at = PagesStart;
  for (const PageEntry& page : pages) {
    pageAt.push_back(at);
    at += page.bytes.size();
  }
  written.sectionMapAt = pageAt[sectionMapIndex];
  written.pageMapAt = pageAt.back();
  for (std::size_t section = 0; section < layout.sections.size(); ++section) {
    std::vector<Written2007Page> placed;
    for (const std::size_t index : pageIndexes[section]) {
      placed.push_back({pageAt[index], pages[index].bytes.size(), layout.sections[section].coded});
    }
    written.sectionPages.push_back(placed);
  }

  // The header's 34 fields.
  std::vector<unsigned char> fields(34 * 8);
  const std::pair<std::size_t, std::uint64_t> values[] = {
      {0, 0x70},
      {1, at},
      {3, layout.correction},
      {7, written.pageMapAt - PagesStart},
      {8, static_cast<std::uint64_t>(pageMapId)},
      {10, pageMapCompressed},
      {11, pageMap.size()},
      {12, pages.size()},
      {13, static_cast<std::uint64_t>(nextId - 1)},
      {14, 0x20},
      {15, 0x40},
      {17, 0xF800},
      {18, 4},
      {19, 1},
      {20, layout.sections.size() + 1},
      {22, sectionMapCompressed},
      {24, static_cast<std::uint64_t>(sectionMapId)},
      {25, sectionMap.size()},
      {27, layout.correction},
      {29, 0x60100},
  };
  for (const auto& [field, value] : values) {
    Put64(fields, field * 8, value);
  }
  // Its codewords' data: three check values (noise here), the compressed length, a second
  // length (0), the compressed fields.
  std::vector<unsigned char> headerData(3 * SystemPageData);
  const std::vector<unsigned char> compressedFields =
      layout.headerStored ? fields : Compress2007(fields);
  for (std::size_t index = 0; index < 24; ++index) {
    headerData[index] = Noise(index);
  }
  const auto length = layout.headerStored
                          ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(fields.size()))
                          : static_cast<std::uint32_t>(compressedFields.size());
  for (std::size_t index = 0; index < 4; ++index) {
    headerData[24 + index] = static_cast<unsigned char>(length >> (8 * index));
  }
  std::copy(compressedFields.begin(), compressedFields.end(), headerData.begin() + 32);

  std::vector<unsigned char>& bytes = written.bytes;
  bytes.assign(PagesStart, 0);
  const std::string version = "AC1021";
  std::copy(version.begin(), version.end(), bytes.begin());
  bytes[0x13] = 30;  // the code page
  for (std::size_t index = 0; index < 4; ++index) {
    bytes[0x24 + index] = static_cast<unsigned char>(layout.projectAddress >> (8 * index));
  }
  bytes[0x28] = 0x80;
  std::vector<unsigned char> header = Interleaved(headerData, 3, SystemPageData);
  std::copy(header.begin(), header.end(), bytes.begin() + 0x80);
  for (const PageEntry& page : pages) {
    bytes.insert(bytes.end(), page.bytes.begin(), page.bytes.end());
  }
  return written;
}
