// The VBA project marker: VBA_PROJECT in UTF-16LE, less the final 00 byte of its last character.
// No program of ours holds those bytes as a constant, or a scan of the program itself would report
// macros: they are made from the name in one-byte characters when first asked for.
#pragma once

#include <cstddef>
#include <string_view>

// The marker's bytes, read as a std::array of them is read.
class ProjectMarker {
 public:
  // The name whose two-byte characters make the marker.
  static constexpr std::string_view Name = "VBA_PROJECT";

  // NOLINTBEGIN(readability-identifier-naming): the names of a standard container.
  static constexpr std::size_t size() { return Name.size() * 2 - 1; }
  [[nodiscard]] constexpr unsigned char front() const {
    return static_cast<unsigned char>(Name.front());
  }
  [[nodiscard]] constexpr unsigned char back() const {
    return static_cast<unsigned char>(Name.back());
  }
  // The 21 bytes, made on the first call (from any thread) and kept for the run.
  [[nodiscard]] const unsigned char* data() const;
  [[nodiscard]] const unsigned char* begin() const { return data(); }
  [[nodiscard]] const unsigned char* end() const { return data() + size(); }
  unsigned char operator[](std::size_t index) const { return data()[index]; }
  // NOLINTEND(readability-identifier-naming)
};

inline constexpr ProjectMarker VbaProjectMarker{};
