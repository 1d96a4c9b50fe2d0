// Decrypts the 2004 format's file header at 0x80 and reads where its page map is.
#include "scan/dwg/FileHeader2004.h"

#include <algorithm>

#include "scan/dwg/DamagedDrawing.h"
#include "scan/dwg/LittleEndian.h"

namespace dwg {
namespace {

constexpr std::array<std::string_view, 4> VersionsWithPagesOf2004 = {"AC1018", "AC1024", "AC1027",
                                                                     "AC1032"};
// The identifier the decrypted header begins with, its NUL included.
constexpr std::string_view HeaderId{"AcFssFcAJMB\0", 12};
constexpr std::size_t PageMapIdAt = 0x50;
constexpr std::size_t PageMapAddressAt = 0x54;
constexpr std::size_t SectionMapIdAt = 0x5C;
constexpr std::size_t PageCountAt = 0x40;

}  // namespace

bool HasPagesOf2004(std::string_view version) {
  return std::ranges::find(VersionsWithPagesOf2004, version) != VersionsWithPagesOf2004.end();
}

std::array<unsigned char, EncryptedHeaderSize> HeaderSequence2004() {
  std::array<unsigned char, EncryptedHeaderSize> sequence{};
  std::uint32_t state = 1;
  for (unsigned char& byte : sequence) {
    state = state * 0x343FDU + 0x269EC3U;
    byte = static_cast<unsigned char>(state >> 16U);
  }
  return sequence;
}

FileHeader2004 ReadFileHeader2004(std::span<const unsigned char> encrypted) {
  if (encrypted.size() < EncryptedHeaderSize) {
    throw EDamagedDrawing("the file ends inside its header", EncryptedHeaderAt);
  }
  std::array<unsigned char, EncryptedHeaderSize> plain = HeaderSequence2004();
  for (std::size_t index = 0; index < plain.size(); ++index) {
    plain[index] ^= encrypted[index];
  }
  if (!std::equal(HeaderId.begin(), HeaderId.end(), plain.begin(),
                  [](char expected, unsigned char got) {
                    return static_cast<unsigned char>(expected) == got;
                  })) {
    throw EDamagedDrawing("its header at offset 128 does not decrypt to the header's identifier",
                          EncryptedHeaderAt);
  }
  FileHeader2004 header;
  header.pageMapId = Le32(plain, PageMapIdAt);
  header.pageMapAddress = Le64(plain, PageMapAddressAt) + FirstPageAt;
  header.sectionMapId = Le32(plain, SectionMapIdAt);
  header.pageCount = Le32(plain, PageCountAt);
  if (header.pageMapAddress < FirstPageAt) {
    throw EDamagedDrawing("its header gives a page map address that wraps around",
                          EncryptedHeaderAt);
  }
  return header;
}

}  // namespace dwg
