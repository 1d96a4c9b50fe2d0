// Reads the few fields of a drawing's file header that tell its format and whether it is
// encrypted.
#include "DrawingHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t VersionLength = 6;
constexpr std::size_t SecurityFlagsAt = 0x18;
constexpr std::size_t ProjectSectionAt = 0x24;
constexpr std::uint32_t EncryptedData = 0x0001;
// The versions whose header has the security flags and the project section's address: 2004,
// 2007, 2010, 2013 and 2018. A higher number that no release has used is no drawing we know.
constexpr std::array<std::string_view, 5> VersionsFrom2004 = {"AC1018", "AC1021", "AC1024",
                                                              "AC1027", "AC1032"};
// Every drawing's header has five zero bytes after its version; text that begins like a version
// (a list, "AC1018,widget,3") has none there.
constexpr std::size_t ZerosAt = VersionLength;
constexpr std::size_t ZerosLength = 5;

std::optional<std::uint32_t> LittleEndian32(std::span<const unsigned char> bytes, std::size_t at) {
  if (bytes.size() < at + 4) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8U |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16U |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24U;
}

}  // namespace

bool DrawingHeader::DataEncrypted() const {
  return securityFlags && (*securityFlags & EncryptedData) != 0;
}

std::optional<DrawingHeader> ReadDrawingHeader(std::span<const unsigned char> firstBytes) {
  if (firstBytes.size() < VersionLength || firstBytes[0] != 'A' || firstBytes[1] != 'C' ||
      !std::all_of(firstBytes.begin() + 2, firstBytes.begin() + VersionLength,
                   [](unsigned char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
    return std::nullopt;
  }
  DrawingHeader header;
  header.version.assign(firstBytes.begin(), firstBytes.begin() + VersionLength);
  header.of2004FormatOn =
      std::ranges::find(VersionsFrom2004, header.version) != VersionsFrom2004.end() &&
      firstBytes.size() >= ZerosAt + ZerosLength &&
      std::all_of(firstBytes.begin() + ZerosAt, firstBytes.begin() + ZerosAt + ZerosLength,
                  [](unsigned char c) { return c == 0; });
  if (header.of2004FormatOn) {
    header.securityFlags = LittleEndian32(firstBytes, SecurityFlagsAt);
    header.projectSectionAddress = LittleEndian32(firstBytes, ProjectSectionAt);
  }
  return header;
}

std::string_view FormatName(std::string_view version) {
  constexpr struct {
    std::string_view version;
    std::string_view name;
  } Formats[] = {
      {"AC1006", "R10"},  {"AC1009", "R11/R12"}, {"AC1012", "R13"},  {"AC1014", "R14"},
      {"AC1015", "2000"}, {"AC1018", "2004"},    {"AC1021", "2007"}, {"AC1024", "2010"},
      {"AC1027", "2013"}, {"AC1032", "2018"},
  };
  for (const auto& format : Formats) {
    if (format.version == version) {
      return format.name;
    }
  }
  return {};
}

void FirstBytes::Keep(std::uint64_t offset, std::span<const unsigned char> block) {
  if (offset != count_ || Full()) {
    return;
  }
  const std::size_t taken = std::min(block.size(), bytes_.size() - count_);
  std::memcpy(bytes_.data() + count_, block.data(), taken);
  count_ += taken;
}
