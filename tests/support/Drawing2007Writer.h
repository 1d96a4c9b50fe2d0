// Writes drawings of the 2007 format (AC1021) for tests, as the format lays them out: the file
// header at 0x80 in three interleaved Reed-Solomon codewords of 239 data bytes, compressed; the
// page map and the section map as coded, compressed system pages; the sections in pages that are
// either coded (codewords of 251 data bytes, interleaved, so that byte j of codeword i lies at
// i + j * codewords) or stored as they are, each compressed or not. The written drawing tells
// where its parts lie, so that a test can damage exactly one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Drawing2007Section {
  std::string name;  // "AcDb:VBAProject"
  std::vector<unsigned char> data;
  bool coded = true;              // Reed-Solomon coded pages, interleaved
  bool compressed = false;        // each page compressed with the format's LZ77 variant
  std::size_t pageSize = 0x7400;  // the data bytes of one page at most
};

struct Drawing2007Layout {
  std::vector<Drawing2007Section> sections;
  // The address the header's field at 0x24 gives for the project section; 0 for none.
  std::uint32_t projectAddress = 0;
  // How many times the system pages repeat their compressed bytes before they are coded.
  std::uint64_t correction = 3;
  // The pages of each section written to the file last first, with a gap (a page map entry of a
  // negative id) in front of them, as a drawing saved often has them.
  bool pagesReversed = false;
  // The header's fields stored as they are, their length negative, instead of compressed.
  bool headerStored = false;
};

struct Written2007Page {
  std::uint64_t at = 0;    // in the file
  std::uint64_t size = 0;  // on disk
  bool coded = false;
};

struct WrittenDrawing2007 {
  std::vector<unsigned char> bytes;
  std::uint64_t pageMapAt = 0;
  std::uint64_t sectionMapAt = 0;
  // The pages of each section, in the section's order.
  std::vector<std::vector<Written2007Page>> sectionPages;
};

WrittenDrawing2007 WriteDrawing2007(const Drawing2007Layout& layout);

// The format's LZ77 variant, as a writer may produce it: literal runs and back references.
std::vector<unsigned char> Compress2007(const std::vector<unsigned char>& data);

// A project section as AutoCAD names it.
inline constexpr const char* ProjectSection2007 = "AcDb:VBAProject";
