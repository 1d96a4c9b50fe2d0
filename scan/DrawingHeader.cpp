// Reads the few fields of a drawing's file header that tell its format and whether it is
// encrypted.
#include "DrawingHeader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t VersionLength = 6;
constexpr std::size_t SecurityFlagsAt = 0x18;
constexpr std::size_t ProjectSectionAt = 0x24;
constexpr std::uint32_t EncryptedData = 0x0001;
// AC1018 is the version of the 2004 format; later formats have higher numbers.
constexpr int FirstVersionOf2004 = 1018;

std::optional<std::uint32_t> LittleEndian32(std::span<const unsigned char> bytes, std::size_t at) {
  if (bytes.size() < at + 4) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8U |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16U |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24U;
}

// The number after "AC" when it is four digits, as in "AC1018"; none for "AC1.50" and the like.
std::optional<int> VersionNumber(std::string_view version) {
  int number = 0;
  for (const char c : version.substr(2)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

bool DrawingHeader::From2004On() const {
  const std::optional<int> number = VersionNumber(version);
  return number && *number >= FirstVersionOf2004;
}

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
  if (header.From2004On()) {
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
