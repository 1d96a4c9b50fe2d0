// The failure of reading a drawing's container whose bytes are not as its format lays them out.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dwg {

// Raised by the readers of a drawing's pages and maps: a map that cannot be decompressed or
// parsed, a page that points past the file, overlaps another or is listed twice, a size that
// claims more than the file holds. `At()` is the file offset of the structure at fault.
class EDamagedDrawing : public std::runtime_error {
 public:
  EDamagedDrawing(const std::string& message, std::uint64_t at)
      : std::runtime_error(message), at_(at) {}

  [[nodiscard]] std::uint64_t At() const { return at_; }

 private:
  std::uint64_t at_;
};

}  // namespace dwg
