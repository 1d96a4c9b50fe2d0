// Small byte fixtures and where their first marker starts, shared by the tests of every layer.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scan/Marker.h"

using Bytes = std::vector<unsigned char>;

inline Bytes Concat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) {
    all.insert(all.end(), piece.begin(), piece.end());
  }
  return all;
}

inline Bytes MarkerBytes() { return {VbaProjectMarker.begin(), VbaProjectMarker.end()}; }
inline Bytes MarkerPrefix(std::size_t length) {
  return {VbaProjectMarker.begin(), VbaProjectMarker.begin() + static_cast<std::ptrdiff_t>(length)};
}
inline Bytes Repeat(const Bytes& piece, std::size_t times) {
  Bytes all;
  for (std::size_t i = 0; i < times; ++i) {
    all.insert(all.end(), piece.begin(), piece.end());
  }
  return all;
}
inline Bytes Ascii(const std::string& text) { return {text.begin(), text.end()}; }
inline Bytes Utf16(const std::string& text) {
  Bytes all;
  for (const char c : text) {
    all.push_back(static_cast<unsigned char>(c));
    all.push_back(0);
  }
  return all;
}

struct MarkerFixture {
  const char* name;
  Bytes bytes;
  std::optional<std::uint64_t> markerOffset;
};

inline std::vector<MarkerFixture> MarkerFixtures() {
  const Bytes marker = MarkerBytes();
  return {
      {"empty", {}, std::nullopt},
      {"shorter than the marker", MarkerPrefix(20), std::nullopt},
      {"exactly the marker", marker, 0},
      {"the marker as the last bytes", Concat({Ascii("AC1027 drawing header"), marker}), 21},
      {"the full UTF-16 name with its final 00", Utf16("VBA_PROJECT"), 0},
      {"a broken start before the marker", Concat({{0x56, 0x00}, marker}), 2},
      {"a partial match broken by the marker's own start", Concat({MarkerPrefix(13), marker}), 13},
      {"the name with a leading underscore", Concat({{0x5F, 0x00}, marker}), 2},
      {"20 marker bytes at the very end", Concat({Ascii("xyz"), MarkerPrefix(20)}), std::nullopt},
      {"one-byte characters", Ascii("VBA_PROJECT VBA_PROJECT"), std::nullopt},
      {"lower case", Utf16("vba_project"), std::nullopt},
      {"the last byte wrong", Concat({MarkerPrefix(20), {0x55}}), std::nullopt},
      {"56 00 repeated", Repeat({0x56, 0x00}, 300), std::nullopt},
      {"56 00 repeated, then the marker", Concat({Repeat({0x56, 0x00}, 300), marker}), 600},
      {"the first of two markers", Concat({Ascii("ab"), marker, Ascii("cd"), marker}), 2},
      {"the marker after a long gap", Concat({Bytes(1000, 0x20), marker, Bytes(1000, 0x20)}), 1000},
  };
}

// Random bytes mixed with the pieces that trouble a search: broken starts, runs of first bytes,
// near misses; the whole marker is put in at a random place in a quarter of the cases.
inline Bytes AdversarialBytes(std::mt19937& random, std::size_t maxLength) {
  static const Bytes pieces[] = {
      MarkerPrefix(1), MarkerPrefix(2), MarkerPrefix(11), MarkerPrefix(20),
      {0x56, 0x00},    {0x54},          {0x00},           Concat({MarkerPrefix(20), {0x55}}),
  };
  Bytes bytes;
  const std::size_t length = random() % maxLength;
  while (bytes.size() < length) {
    if (random() % 2 == 0) {
      bytes.push_back(static_cast<unsigned char>(random()));
    } else {
      const Bytes& piece = pieces[random() % std::size(pieces)];
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
  }
  if (random() % 4 == 0) {
    const Bytes marker = MarkerBytes();
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)),
                 marker.begin(), marker.end());
  }
  return bytes;
}
