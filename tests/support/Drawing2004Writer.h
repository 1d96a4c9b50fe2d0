// Writes drawings of the 2004 format for tests (and of 2010, 2013 and 2018, which keep its
// layout), from the format's documented facts rather than from our reader: the file header with
// its second part at 0x80 XORed with the generator's sequence, sections stored in pages of at
// most 0x7400 bytes of data whose 32-byte headers are XORed with 0x4164536B ^ the page's address,
// the page map and the section map as system pages compressed with the format's LZ77 variant,
// free gaps between pages. The project's section holds a 16-byte prefix, then the compound file,
// uncompressed. Variants damage one structure each, as a broken writer or a hostile file would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class DrawingDamage2004 {
  None,
  HeaderInTheClear,          // the header's second part at 0x80 left unencrypted
  PageMapPastTheEnd,         // the header places the page map past the file's end
  PageHeaderOfOtherAddress,  // a project page's header encrypted with another page's address
  PageListedTwice,           // the section map lists a project page twice: a loop
  PagesOverlap,              // two project pages claim the same bytes of the section
  SectionLargerThanFile,     // the project section claims more bytes than the file holds
  PageMapOpcodeBroken,       // the page map's compressed data holds an opcode the format lacks
  PageMapClaimsTooMuch,      // the page map claims to decompress to more than the file holds
  PagePastTheEnd,            // the page map gives its last page a size past the file's end
};

struct TestDrawing2004 {
  std::string version = "AC1018";
  // The compound file of the project; empty: no project section at all.
  std::vector<unsigned char> project{};
  std::size_t pageData = 0x7400;  // the most bytes of section data a page holds
  // The project's pages in the file: true the last first (out of order), false in section order.
  bool pagesReversed = true;
  // A page of another section, compressed, between the first two of the project's pages.
  bool otherSectionBetween = true;
  std::size_t gapBytes = 0x200;  // a free gap after that page (0: none)
  // Bytes of a free gap right after the file header, and of one after the project's pages, each
  // rounded up to 32 bytes; empty: none.
  std::vector<unsigned char> leadingGap{};
  std::vector<unsigned char> trailingGap{};
  // false: the header's field at 0x24 is 0, so the project is orphaned.
  bool announced = true;
  DrawingDamage2004 damage = DrawingDamage2004::None;
};

struct WrittenDrawing2004 {
  std::vector<unsigned char> bytes;
  std::uint64_t compoundFileAt = 0;  // where the compound file's first byte lies in the file
  // The project's pages, in the order of the section: each one's address in the file.
  std::vector<std::uint64_t> projectPages;
  std::uint64_t otherSectionPage = 0;  // the other section's page, when written
  std::uint64_t pageMapAt = 0;
  std::uint64_t sectionMapAt = 0;
};

WrittenDrawing2004 WriteDrawing2004(const TestDrawing2004& drawing);

// The writer's own compressor of the format's LZ77 variant: a literal run first (at least four
// bytes), then copies of 3 bytes or more within 16 KiB (the short form within 1 KiB), the
// literals between them, the end mark 0x11 0x00 0x00. `bytes` holds at least four bytes.
std::vector<unsigned char> CompressLz77Of2004(std::span<const unsigned char> bytes);

// The format's checksum of pages, from `seed`: two sums modulo 0xFFF1, folded every 0x15B0 bytes.
std::uint32_t PageChecksum2004(std::uint32_t seed, std::span<const unsigned char> bytes);
