// Finding the marker in bytes held in memory: a search over one span, and a matcher that carries a
// partial match from one block to the next.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

inline constexpr std::size_t NoMarker = static_cast<std::size_t>(-1);

// The index of the first complete marker in data that starts at or after `from`, or NoMarker.
std::size_t FindMarker(std::span<const unsigned char> data, std::size_t from = 0);

// Every implementation of FindMarker that this processor can run, the one FindMarker uses first.
// They all give the same answers; tests run each of them.
struct MarkerFinder {
  std::string_view name;
  std::size_t (*find)(std::span<const unsigned char> data, std::size_t from);
};
std::span<const MarkerFinder> AvailableMarkerFinders();

// Looks for the marker in consecutive blocks of one stream of bytes, so that a marker split across
// blocks of any size, one byte included, is found.
class MarkerMatcher {
 public:
  // Returns the index in `block` just past the marker's last byte when the marker completes there.
  std::optional<std::size_t> Feed(std::span<const unsigned char> block);

 private:
  // How many leading marker bytes the bytes fed so far end with: 0 to 20. Since the first marker
  // byte occurs in the marker only in first place, this is all the state the search needs.
  std::size_t matched_ = 0;
};
