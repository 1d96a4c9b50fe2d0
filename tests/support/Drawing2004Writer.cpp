// Writes drawings of the 2004 format for tests, page by page, from the format's documented facts.
#include "Drawing2004Writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The header's second part: its identifier, and the generator whose bytes encrypt it.
constexpr char HeaderIdentifier[] = "AcFssFcAJMB";
constexpr std::size_t EncryptedPartAt = 0x80;
constexpr std::size_t EncryptedPartSize = 0x6C;
constexpr std::uint32_t GeneratorMultiplier = 0x343FD;
constexpr std::uint32_t GeneratorIncrement = 0x269EC3;
constexpr std::uint64_t PagesStart = 0x100;
// Page kinds, as each page's first word names them.
constexpr std::uint32_t DataPageKind = 0x4163043B;
constexpr std::uint32_t PageMapKind = 0x41630E3B;
constexpr std::uint32_t SectionMapKind = 0x4163003B;
constexpr std::uint32_t HeaderMask = 0x4164536B;
constexpr std::size_t DataHeaderBytes = 32;
constexpr std::size_t SystemHeaderBytes = 20;
constexpr std::uint32_t StandardPageData = 0x7400;
constexpr std::size_t SectionPrefixBytes = 16;
// The project's section and the other one; the first description is the empty section 0, and
// the others are numbered down from the count less one.
constexpr char ProjectSectionName[] = "AcDb:VBAProject";
constexpr char OtherSectionName[] = "AcDb:AcDbObjects";
constexpr std::uint32_t OtherSectionId = 2;
constexpr std::uint32_t ProjectSectionId = 1;

void Put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t index = 0; index < 4; ++index) {
    bytes[at + index] = static_cast<unsigned char>(value >> (8 * index));
  }
}

void Put64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value) {
  Put32(bytes, at, static_cast<std::uint32_t>(value));
  Put32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

void Append32(std::vector<unsigned char>& bytes, std::uint32_t value) {
  bytes.resize(bytes.size() + 4);
  Put32(bytes, bytes.size() - 4, value);
}

void Append64(std::vector<unsigned char>& bytes, std::uint64_t value) {
  bytes.resize(bytes.size() + 8);
  Put64(bytes, bytes.size() - 8, value);
}

std::size_t Rounded(std::size_t size) { return (size + 31) / 32 * 32; }

// Zero bytes stand for a count past what an opcode holds: each adds 0xFF, the last byte ends it.
void AppendZeroRun(std::vector<unsigned char>& out, std::size_t count) {
  while (count > 0xFF) {
    out.push_back(0);
    count -= 0xFF;
  }
  out.push_back(static_cast<unsigned char>(count));
}

// A literal run of `count` (at least 4) bytes: 1 to 15 for 4 to 18, else 0 and a zero run.
void AppendLiteralLength(std::vector<unsigned char>& out, std::size_t count) {
  if (count - 3 <= 0x0F) {
    out.push_back(static_cast<unsigned char>(count - 3));
  } else {
    out.push_back(0);
    AppendZeroRun(out, count - 3 - 0x0F);
  }
}

struct Copy {
  std::size_t distance = 0;
  std::size_t length = 0;
  std::size_t literalsAt = 0;  // the literals after the copy
  std::size_t literals = 0;
};

// One page of the file in its order.
struct Page {
  enum class Kind { Data, Gap, SectionMap, PageMap } kind = Kind::Data;
  std::vector<unsigned char> content{};  // a data page's data, a gap's bytes
  std::uint32_t section = 0;
  std::uint64_t start = 0;      // in the section
  std::uint32_t plainSize = 0;  // the data decompressed
  std::int32_t number = 0;      // negative for a gap
  std::uint64_t address = 0;
  std::size_t size = 0;
  bool projectPage = false;
  std::size_t projectIndex = 0;  // its place in the section
};

std::vector<unsigned char> SystemPage(std::uint32_t kind, std::span<const unsigned char> plain,
                                      std::vector<unsigned char> compressed,
                                      std::uint32_t claimedSize) {
  // Sized whole first: GCC 12 takes an insert after a fixed-size start for a write out of bounds.
  std::vector<unsigned char> page(SystemHeaderBytes + compressed.size());
  Put32(page, 0, kind);
  Put32(page, 4, claimedSize != 0 ? claimedSize : static_cast<std::uint32_t>(plain.size()));
  Put32(page, 8, static_cast<std::uint32_t>(compressed.size()));
  Put32(page, 12, 2);
  const std::uint32_t checksum =
      PageChecksum2004(PageChecksum2004(0, std::span(page).first(SystemHeaderBytes)), compressed);
  Put32(page, 16, checksum);
  std::ranges::copy(compressed, page.begin() + SystemHeaderBytes);
  return page;
}

}  // namespace

std::uint32_t PageChecksum2004(std::uint32_t seed, std::span<const unsigned char> bytes) {
  std::uint32_t low = seed & 0xFFFF;
  std::uint32_t high = seed >> 16;
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(0x15B0, bytes.size());
    for (std::size_t index = 0; index < chunk; ++index) {
      low += bytes[index];
      high += low;
    }
    low %= 0xFFF1;
    high %= 0xFFF1;
    bytes = bytes.subspan(chunk);
  }
  return high << 16 | low;
}

std::vector<unsigned char> CompressLz77Of2004(std::span<const unsigned char> bytes) {
  if (bytes.size() < 4) {
    throw std::invalid_argument("the format's compressed data opens with four literals or more");
  }
  constexpr std::size_t Window = 0x4000;
  std::vector<Copy> copies;
  std::size_t firstLiterals = 4;
  std::size_t position = 4;
  while (position < bytes.size()) {
    Copy best;
    for (std::size_t distance = 1; distance <= std::min(position, Window); ++distance) {
      std::size_t length = 0;
      while (position + length < bytes.size() &&
             bytes[position + length] == bytes[position - distance + length]) {
        ++length;
      }
      if (length > best.length) {
        best = {distance, length};
      }
    }
    if (best.length >= 3) {
      best.literalsAt = position + best.length;
      copies.push_back(best);
      position += best.length;
    } else {
      if (copies.empty()) {
        ++firstLiterals;
      } else {
        ++copies.back().literals;
      }
      ++position;
    }
  }
  std::vector<unsigned char> out;
  AppendLiteralLength(out, firstLiterals);
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(firstLiterals));
  for (const Copy& copy : copies) {
    const std::size_t offset = copy.distance - 1;
    const std::size_t inBits = copy.literals <= 3 ? copy.literals : 0;
    if (offset <= 0x3FF && copy.length <= 14) {
      out.push_back(
          static_cast<unsigned char>((copy.length + 1) << 4 | (offset & 3) << 2 | inBits));
      out.push_back(static_cast<unsigned char>(offset >> 2));
    } else {
      if (copy.length <= 33) {
        out.push_back(static_cast<unsigned char>(0x1E + copy.length));
      } else {
        out.push_back(0x20);
        const std::size_t count = copy.length - 0x21;
        if (count <= 0xFF) {
          out.push_back(static_cast<unsigned char>(count));
        } else {
          out.push_back(0);
          AppendZeroRun(out, count - 0xFF);
        }
      }
      out.push_back(static_cast<unsigned char>((offset & 0x3F) << 2 | inBits));
      out.push_back(static_cast<unsigned char>(offset >> 6));
    }
    if (copy.literals >= 4) {
      AppendLiteralLength(out, copy.literals);
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copy.literalsAt),
               bytes.begin() + static_cast<std::ptrdiff_t>(copy.literalsAt + copy.literals));
  }
  out.insert(out.end(), {0x11, 0x00, 0x00});
  return out;
}

WrittenDrawing2004 WriteDrawing2004(const TestDrawing2004& drawing) {
  using Damage = DrawingDamage2004;
  const Damage damage = drawing.damage;
  WrittenDrawing2004 written;

  // The project's section: the prefix, then the compound file, in pages of pageData bytes.
  // Sized whole first: GCC 12 takes an insert after the prefix for a write past it.
  std::vector<unsigned char> section(SectionPrefixBytes + drawing.project.size(), 0);
  std::copy(drawing.project.begin(), drawing.project.end(),
            section.begin() + static_cast<std::ptrdiff_t>(SectionPrefixBytes));
  std::vector<Page> projectPages;
  if (!drawing.project.empty()) {
    for (std::size_t start = 0; start < section.size(); start += drawing.pageData) {
      Page page;
      page.section = ProjectSectionId;
      page.start = start;
      const std::size_t end = std::min(section.size(), start + drawing.pageData);
      page.content.assign(section.begin() + static_cast<std::ptrdiff_t>(start),
                          section.begin() + static_cast<std::ptrdiff_t>(end));
      page.plainSize = static_cast<std::uint32_t>(page.content.size());
      page.projectPage = true;
      page.projectIndex = projectPages.size();
      projectPages.push_back(std::move(page));
    }
  }
  if (damage == Damage::PagesOverlap) {
    projectPages.at(1).start -= 0x10;
  }
  // The other section: text-like records that compress.
  std::vector<unsigned char> objects;
  for (int record = 0; objects.size() < 0x400; ++record) {
    const std::string text = "OBJECT " + std::to_string(record) + " LAYER 0 LINE ";
    objects.insert(objects.end(), text.begin(), text.end());
  }
  Page other;
  other.section = OtherSectionId;
  other.content = CompressLz77Of2004(objects);
  other.plainSize = static_cast<std::uint32_t>(objects.size());

  // The pages in file order.
  std::vector<Page> pages;
  const auto gap = [](const std::vector<unsigned char>& bytes) {
    Page page;
    page.kind = Page::Kind::Gap;
    page.content = bytes;
    return page;
  };
  if (!drawing.leadingGap.empty()) {
    pages.push_back(gap(drawing.leadingGap));
  }
  std::vector<Page> ordered = projectPages;
  if (drawing.pagesReversed) {
    std::reverse(ordered.begin(), ordered.end());
  }
  for (std::size_t index = 0; index < ordered.size(); ++index) {
    pages.push_back(ordered[index]);
    if (index == 0) {
      if (drawing.otherSectionBetween) {
        pages.push_back(other);
      }
      if (drawing.gapBytes > 0) {
        pages.push_back(gap(std::vector<unsigned char>(drawing.gapBytes, 0xA5)));
      }
    }
  }
  if (ordered.empty() && drawing.otherSectionBetween) {
    pages.push_back(other);
  }
  if (!drawing.trailingGap.empty()) {
    pages.push_back(gap(drawing.trailingGap));
  }
  pages.push_back(Page{.kind = Page::Kind::SectionMap});
  pages.push_back(Page{.kind = Page::Kind::PageMap});

  // Numbers: pages from 1 in file order, gaps from -1 down.
  std::int32_t nextNumber = 1;
  std::int32_t nextGap = -1;
  for (Page& page : pages) {
    page.number = page.kind == Page::Kind::Gap ? nextGap-- : nextNumber++;
  }
  const bool otherWritten = std::ranges::any_of(pages, [](const Page& page) {
    return page.kind == Page::Kind::Data && page.section == OtherSectionId;
  });

  // The section map: its header, then each section's description and its pages.
  std::vector<unsigned char> sectionMap;
  const std::uint32_t sectionCount = drawing.project.empty() ? 2 : 3;
  for (const std::uint32_t field : {sectionCount, 2U, StandardPageData, 0U, sectionCount}) {
    Append32(sectionMap, field);
  }
  const auto describe = [&](std::uint64_t size, std::uint32_t id, bool compressed,
                            const std::string& name, const std::vector<const Page*>& listed) {
    Append64(sectionMap, size);
    Append32(sectionMap, static_cast<std::uint32_t>(listed.size()));
    Append32(sectionMap, StandardPageData);
    Append32(sectionMap, 1);
    Append32(sectionMap, compressed ? 2 : 1);
    Append32(sectionMap, id);
    Append32(sectionMap, 0);  // not encrypted
    std::vector<unsigned char> nameBytes(64, 0);
    std::ranges::copy(name, nameBytes.begin());
    sectionMap.insert(sectionMap.end(), nameBytes.begin(), nameBytes.end());
    for (const Page* page : listed) {
      Append32(sectionMap, static_cast<std::uint32_t>(page->number));
      Append32(sectionMap, static_cast<std::uint32_t>(page->content.size()));
      Append64(sectionMap, page->start);
    }
  };
  describe(0, 0, true, "", {});
  std::vector<const Page*> otherPages;
  std::vector<const Page*> projectListed(projectPages.size());
  for (const Page& page : pages) {
    if (page.kind == Page::Kind::Data && page.section == OtherSectionId) {
      otherPages.push_back(&page);
    }
    if (page.projectPage) {
      projectListed[page.projectIndex] = &page;
    }
  }
  describe(otherWritten ? objects.size() : 0, OtherSectionId, true, OtherSectionName, otherPages);
  if (!drawing.project.empty()) {
    if (damage == Damage::PageListedTwice) {
      projectListed.push_back(projectListed.front());
    }
    describe(damage == Damage::SectionLargerThanFile ? std::uint64_t{32} << 20U : section.size(),
             ProjectSectionId, false, ProjectSectionName, projectListed);
  }
  const std::vector<unsigned char> sectionMapPage =
      SystemPage(SectionMapKind, sectionMap, CompressLz77Of2004(sectionMap), 0);

  // Sizes of every page but the page map's, whose size its own content holds.
  for (Page& page : pages) {
    switch (page.kind) {
      case Page::Kind::Data:
        page.size = Rounded(DataHeaderBytes + page.content.size());
        break;
      case Page::Kind::Gap:
        page.size = Rounded(page.content.size());
        break;
      case Page::Kind::SectionMap:
        page.size = Rounded(sectionMapPage.size());
        break;
      case Page::Kind::PageMap:
        page.size = 32;
        break;
    }
  }
  std::vector<unsigned char> pageMap;
  std::vector<unsigned char> pageMapPage;
  for (int round = 0;; ++round) {
    pageMap.clear();
    for (const Page& page : pages) {
      std::size_t size = page.size;
      if (damage == Damage::PagePastTheEnd && page.kind == Page::Kind::PageMap) {
        size += 0x100000;
      }
      Append32(pageMap, static_cast<std::uint32_t>(page.number));
      Append32(pageMap, static_cast<std::uint32_t>(size));
      if (page.number < 0) {
        for (int field = 0; field < 4; ++field) {
          Append32(pageMap, 0);  // parent, left and right in the tree of gaps, and a zero
        }
      }
    }
    std::vector<unsigned char> compressed = CompressLz77Of2004(pageMap);
    pageMapPage = SystemPage(PageMapKind, pageMap, compressed, 0);
    Page& own = pages.back();
    if (Rounded(pageMapPage.size()) <= own.size || round > 8) {
      break;
    }
    own.size = Rounded(pageMapPage.size());
  }
  std::uint64_t address = PagesStart;
  for (Page& page : pages) {
    page.address = address;
    address += page.size;
  }
  const std::uint64_t fileSize = address;
  if (damage == Damage::PageMapClaimsTooMuch) {
    Put32(pageMapPage, 4, static_cast<std::uint32_t>(fileSize * 2 + 0x100000));
  }
  if (damage == Damage::PageMapOpcodeBroken) {
    // The byte after the opening literal run is an opcode; 0x01 is none.
    std::size_t at = 0;
    std::size_t run = pageMapPage[SystemHeaderBytes] + std::size_t{3};
    if (pageMapPage[SystemHeaderBytes] == 0) {
      run = 0x0F + 3;
      for (at = 1; pageMapPage[SystemHeaderBytes + at] == 0; ++at) {
        run += 0xFF;
      }
      run += pageMapPage[SystemHeaderBytes + at];
    }
    pageMapPage[SystemHeaderBytes + at + 1 + run] = 0x01;
  }

  // The file: the header, then each page at its address.
  std::vector<unsigned char>& bytes = written.bytes;
  bytes.assign(PagesStart, 0);
  std::ranges::copy(drawing.version, bytes.begin());
  bytes[0x0C] = 3;
  bytes[0x11] = 0x1F;
  bytes[0x13] = 30;  // code page 30, ANSI 1252
  Put32(bytes, 0x28, 0x80);
  const Page& pageMapEntry = pages.back();
  const Page& sectionMapEntry = pages[pages.size() - 2];
  const auto firstProject = std::ranges::find_if(
      pages, [](const Page& page) { return page.projectPage && page.projectIndex == 0; });
  if (drawing.announced && firstProject != pages.end()) {
    Put32(bytes, 0x24, static_cast<std::uint32_t>(firstProject->address));
  }
  std::vector<unsigned char> plain(EncryptedPartSize, 0);
  std::ranges::copy(std::string_view(HeaderIdentifier), plain.begin());
  const auto positive = static_cast<std::uint32_t>(
      std::ranges::count_if(pages, [](const Page& page) { return page.number > 0; }));
  const auto gaps = static_cast<std::uint32_t>(pages.size()) - positive;
  Put32(plain, 0x10, 0x6C);
  Put32(plain, 0x14, 0x04);
  Put32(plain, 0x24, 1);
  Put32(plain, 0x28, static_cast<std::uint32_t>(pageMapEntry.number));
  Put64(plain, 0x2C, fileSize);
  Put32(plain, 0x3C, gaps);
  Put32(plain, 0x40, positive);
  Put32(plain, 0x44, 0x20);
  Put32(plain, 0x48, 0x80);
  Put32(plain, 0x4C, 0x40);
  Put32(plain, 0x50, static_cast<std::uint32_t>(pageMapEntry.number));
  Put64(plain, 0x54,
        (damage == Damage::PageMapPastTheEnd ? fileSize + 0x10000 : pageMapEntry.address) -
            PagesStart);
  Put32(plain, 0x5C, static_cast<std::uint32_t>(sectionMapEntry.number));
  Put32(plain, 0x60, positive);
  Put32(plain, 0x64, gaps);
  std::uint32_t generator = 1;
  for (std::size_t index = 0; index < plain.size(); ++index) {
    generator = generator * GeneratorMultiplier + GeneratorIncrement;
    const auto key = static_cast<unsigned char>(generator >> 16);
    bytes[EncryptedPartAt + index] =
        damage == Damage::HeaderInTheClear ? plain[index] : plain[index] ^ key;
  }

  const std::uint64_t otherAddress =
      otherWritten ? std::ranges::find(pages, OtherSectionId, &Page::section)->address : 0;
  for (const Page& page : pages) {
    std::vector<unsigned char> onDisk;
    switch (page.kind) {
      case Page::Kind::Data: {
        std::vector<unsigned char> header(DataHeaderBytes, 0);
        Put32(header, 0, DataPageKind);
        Put32(header, 4, page.section);
        Put32(header, 8, static_cast<std::uint32_t>(page.content.size()));
        Put32(header, 12, page.plainSize);
        Put32(header, 16, static_cast<std::uint32_t>(page.start));
        const std::uint32_t dataChecksum = PageChecksum2004(0, page.content);
        Put32(header, 24, dataChecksum);
        Put32(header, 20, PageChecksum2004(dataChecksum, header));
        // Each word XORed with the mask and the address the page lies at.
        std::uint64_t keyAddress = page.address;
        if (damage == Damage::PageHeaderOfOtherAddress && page.projectPage &&
            page.projectIndex == projectPages.size() - 1) {
          keyAddress = otherAddress != 0 ? otherAddress : page.address + 0x20;
        }
        const std::uint32_t mask = HeaderMask ^ static_cast<std::uint32_t>(keyAddress);
        for (std::size_t word = 0; word < DataHeaderBytes; word += 4) {
          const std::uint32_t value = static_cast<std::uint32_t>(header[word]) |
                                      static_cast<std::uint32_t>(header[word + 1]) << 8 |
                                      static_cast<std::uint32_t>(header[word + 2]) << 16 |
                                      static_cast<std::uint32_t>(header[word + 3]) << 24;
          Put32(header, word, value ^ mask);
        }
        onDisk.assign(DataHeaderBytes + page.content.size(), 0);
        std::ranges::copy(header, onDisk.begin());
        std::ranges::copy(page.content, onDisk.begin() + DataHeaderBytes);
        break;
      }
      case Page::Kind::Gap:
        onDisk = page.content;
        break;
      case Page::Kind::SectionMap:
        onDisk = sectionMapPage;
        break;
      case Page::Kind::PageMap:
        onDisk = pageMapPage;
        break;
    }
    onDisk.resize(page.size, 0);
    bytes.insert(bytes.end(), onDisk.begin(), onDisk.end());
    if (page.projectPage) {
      if (written.projectPages.size() <= page.projectIndex) {
        written.projectPages.resize(page.projectIndex + 1);
      }
      written.projectPages[page.projectIndex] = page.address;
    }
  }
  if (!projectPages.empty()) {
    written.compoundFileAt = written.projectPages.front() + DataHeaderBytes + SectionPrefixBytes;
  }
  written.otherSectionPage = otherAddress;
  written.pageMapAt = pageMapEntry.address;
  written.sectionMapAt = sectionMapEntry.address;
  return written;
}
