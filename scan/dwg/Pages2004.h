// The pages of a drawing of the 2004 format (and of 2010, 2013, 2018): the page map, which says
// where each page lies, the section map, which says which pages make each section, and a
// section assembled from its pages. Everything is read through the file's byte source at
// offsets, each count and address checked against the file's size first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/os/ByteSource.h"

namespace dwg {

// Where a page lies in the file: its header's first byte and its size on disk.
struct PageAt {
  std::uint64_t address = 0;
  std::uint64_t size = 0;
};

// The pages by number; free gaps (negative numbers) are left out, though their sizes place the
// pages after them. Raises EDamagedDrawing for a number listed twice or a page that ends past
// `fileSize`.
std::map<std::uint32_t, PageAt> ParsePageMap2004(std::span<const unsigned char> map,
                                                 std::uint64_t fileSize, std::uint64_t at);

// One page of a section, as the section map lists it.
struct SectionPage {
  std::uint32_t number = 0;    // in the page map
  std::uint32_t dataSize = 0;  // its data's bytes on disk, after its 32-byte header
  std::uint64_t start = 0;     // where its data goes in the section
};

struct SectionDescription {
  std::string name;  // "AcDb:VBAProject"
  std::uint64_t size = 0;
  std::uint32_t maxPageSize = 0;  // the most data a page holds decompressed: 0x7400
  bool compressed = false;
  std::uint32_t id = 0;  // the section number every page header of the section carries
  bool encrypted = false;
  std::vector<SectionPage> pages;
};

// The section map's descriptions. Raises EDamagedDrawing where they run past its bytes.
std::vector<SectionDescription> ParseSectionMap2004(std::span<const unsigned char> map,
                                                    std::uint64_t at);

// A section assembled from its pages: its data, and where each page's data lies in the file.
struct Section2004 {
  struct Piece {
    std::uint64_t fileOffset = 0;  // of the piece's first byte, after the page's header
    std::uint64_t start = 0;       // in the section
    std::uint64_t length = 0;
    bool stored = true;  // false: compressed, so the section's bytes are not the file's
  };
  std::vector<unsigned char> data;  // pages not written (zeros only) are zeros
  std::vector<Piece> pieces;        // in the order of their starts

  // Where the section's byte at `offset` lies in the file; none when no stored page holds it.
  [[nodiscard]] std::optional<std::uint64_t> FileOffsetOf(std::uint64_t offset) const;
};

// The most a system section (page map, section map) may decompress to: the file's size and
// 64 KiB. A page map needs 8 bytes a page, a section map 16 a page and 0x60 a section, and every
// page takes at least 20 bytes of the file.
std::uint64_t SystemSectionLimit(std::uint64_t fileSize);

// Reads the section `name` of the drawing in `file`: the file header at 0x80, the page map, the
// section map, then the section's pages assembled by their offsets, each page header decrypted
// with 0x4164536B ^ its address and checked. None when the section map lists no such section.
// A section larger than `most` bytes, or than the file when stored uncompressed, is damage. Each
// page is read once: at most the maps' compressed bytes and the section's pages are read.
// Raises EDamagedDrawing for what is not as the format lays it out, EInOutError where reading
// fails.
std::optional<Section2004> ReadSection2004(os::ByteSource& file, std::string_view name,
                                           std::uint64_t most);

}  // namespace dwg
