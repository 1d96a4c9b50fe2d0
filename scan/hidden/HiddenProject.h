// Formats that store a project where its marker is not in the file's raw bytes: compressed in a
// container, interleaved in pages, shifted by bits or written as text. A reader of each such format
// looks into it and gives the project's bytes decoded. The scan asks only when the raw bytes hold
// no marker, and only the reader whose format the file's first bytes name reads anything, so other
// files pay nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/os/ByteSource.h"

// The most bytes a reader decodes for one file: 64 MiB, more than any real project holds.
inline constexpr std::size_t HiddenBytesLimit = std::size_t{64} << 20U;

struct HiddenProject {
  // What held the project, for people: "zip member xl/vbaProject.bin", "DXF object".
  std::string container;
  // Where the stored form begins in the file: a zip member's header, a section's first page.
  std::uint64_t storedAt = 0;
  // The decoded bytes (at most HiddenBytesLimit) and where the marker begins in them.
  std::vector<unsigned char> bytes;
  std::uint64_t markerOffset = 0;
  // What could not be read while looking, for --inspect: "member x: ...".
  std::vector<std::string> problems;
};

// The reader of one format.
struct HiddenFormat {
  std::string_view name;
  // Whether the file's first bytes (up to DrawingHeaderSize of them, fewer for a short file)
  // name this reader's format.
  bool (*recognises)(std::span<const unsigned char> firstBytes);
  // The project in `file`, `size` bytes long; none when it holds none. Raises EInOutError where
  // reading fails, and where the format shows that its content cannot be seen (FileEncrypted):
  // never "no project" for what was not seen.
  std::optional<HiddenProject> (*find)(os::ByteSource& file, std::uint64_t size,
                                       std::span<const unsigned char> firstBytes);
};

// Every reader, in the order they are asked.
std::span<const HiddenFormat> HiddenFormats();

// Asks the first reader that recognises `firstBytes`; none when none does or it finds nothing.
std::optional<HiddenProject> FindHiddenProject(os::ByteSource& file, std::uint64_t size,
                                               std::span<const unsigned char> firstBytes);
