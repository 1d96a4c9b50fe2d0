// Parsing the PROJECT stream's Document= and BaseClass= lines.
#include "ProjectStream.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "text/CodePage.h"
#include "vba/AsciiCase.h"

namespace vba {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameVbaName(text.substr(0, prefix.size()), prefix);
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  return -1;
}

// Whether the value of DPB= ("hex digits", quotes included) holds a password. The bytes are
// encrypted the format's way: a seed, the version and the project key, each XORed with the seed;
// then from 0 to 3 ignored bytes, the data's length (4 bytes, little-endian) and the data, each
// byte XORed with the sum of the byte encrypted two before it and the byte decrypted before it.
// No password is one 0 byte of data; a password is its hash (29 bytes) or the password itself.
// What cannot be decrypted says nothing.
bool HoldsPassword(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    return false;
  }
  value = value.substr(1, value.size() - 2);
  std::vector<unsigned char> bytes;
  for (std::size_t at = 0; at + 1 < value.size(); at += 2) {
    const int high = HexValue(value[at]);
    const int low = HexValue(value[at + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  if (bytes.size() < 3) {
    return false;
  }
  const unsigned char seed = bytes[0];
  const unsigned char versionEncrypted = bytes[1];
  const unsigned char keyEncrypted = bytes[2];
  if ((seed ^ versionEncrypted) != 2) {
    return false;
  }
  unsigned char decryptedBefore = seed ^ keyEncrypted;
  unsigned char encryptedBefore = keyEncrypted;
  unsigned char encryptedTwoBefore = versionEncrypted;
  std::size_t at = 3;
  const auto next = [&]() {
    const unsigned char encrypted = bytes[at++];
    const auto decrypted = static_cast<unsigned char>(
        encrypted ^ static_cast<unsigned char>(encryptedTwoBefore + decryptedBefore));
    encryptedTwoBefore = encryptedBefore;
    encryptedBefore = encrypted;
    decryptedBefore = decrypted;
    return decrypted;
  };
  const std::size_t ignored = (seed & 6U) / 2U;
  if (bytes.size() < at + ignored + 4) {
    return false;
  }
  for (std::size_t count = 0; count < ignored; ++count) {
    next();
  }
  std::uint32_t length = 0;
  for (unsigned shift = 0; shift < 32; shift += 8) {
    length |= static_cast<std::uint32_t>(next()) << shift;
  }
  if (length == 0 || bytes.size() - at < length) {
    return false;
  }
  return length > 1 || next() != 0;
}

}  // namespace

bool SameVbaName(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right,
                            [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

ProjectLines ParseProjectStream(std::span<const unsigned char> stream, unsigned codePage) {
  const std::string text = text::Utf8FromCodePage(stream, codePage).utf8;
  ProjectLines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.starts_with('[')) {
      break;  // [Host Extender Info] and [Workspace] name no modules
    }
    if (StartsWith(line, "Document=")) {
      const std::string_view value = line.substr(9);
      lines.documents.emplace_back(value.substr(0, value.find('/')));
    } else if (StartsWith(line, "BaseClass=")) {
      lines.forms.emplace_back(line.substr(10));
    } else if (StartsWith(line, "DPB=")) {
      lines.locked = HoldsPassword(line.substr(4));
    }
  }
  return lines;
}

}  // namespace vba
