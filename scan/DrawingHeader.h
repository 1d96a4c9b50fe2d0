// The facts of a drawing's file header that the scan and its callers use: the format's version,
// and from the 2004 format on the security flags and the address of the VBA project's section.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The header's bytes up to the end of the project section's address (0x24 to 0x27).
inline constexpr std::size_t DrawingHeaderSize = 0x28;

struct DrawingHeader {
  std::string version;  // the six characters at offset 0, such as "AC1018" or "AC1.40"
  // Whether the header is one of the 2004 format or later: a version of those formats (AC1018,
  // AC1021, AC1024, AC1027, AC1032) followed by the five zero bytes every drawing has at 6 to 10.
  bool of2004FormatOn = false;
  // Only in the 2004 format and later, and only when the file is long enough to hold them.
  std::optional<std::uint32_t> securityFlags;          // at 0x18
  std::optional<std::uint32_t> projectSectionAddress;  // at 0x24; 0 when there is no project

  // From the 2004 format (AC1018) on, the header has the fields above.
  [[nodiscard]] bool From2004On() const { return of2004FormatOn; }
  // Bit 0x0001 of the security flags: every section but the preview and the summary is
  // encrypted, so the marker cannot be seen in them.
  [[nodiscard]] bool DataEncrypted() const;
};

// The header of the drawing whose first bytes are `firstBytes`; none when they do not begin with
// a drawing's version string ("AC" and four digits or dots).
std::optional<DrawingHeader> ReadDrawingHeader(std::span<const unsigned char> firstBytes);

// The release a format is named after: "2004" for AC1018, "R14" for AC1014; empty when unknown.
std::string_view FormatName(std::string_view version);

// Keeps the first DrawingHeaderSize bytes of a source as its blocks pass by, in order.
class FirstBytes {
 public:
  // Takes what of `block`, read at `offset`, continues the bytes kept so far.
  void Keep(std::uint64_t offset, std::span<const unsigned char> block);
  [[nodiscard]] bool Full() const { return count_ == bytes_.size(); }
  [[nodiscard]] std::span<const unsigned char> Bytes() const { return {bytes_.data(), count_}; }

 private:
  std::array<unsigned char, DrawingHeaderSize> bytes_{};
  std::size_t count_ = 0;
};
