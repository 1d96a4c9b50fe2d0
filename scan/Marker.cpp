// The marker's bytes, made when first asked for, never held as a constant.
#include "Marker.h"

#include <array>

namespace {

// The high byte of each character. Read through a volatile, so that the compiler cannot work the
// marker out and keep it among the program's constants, whatever the optimisation.
volatile unsigned char highByte = 0;

}  // namespace

const unsigned char* ProjectMarker::data() const {
  static const std::array<unsigned char, size()> bytes = [] {
    std::array<unsigned char, size()> widened{};
    for (std::size_t index = 0; index < widened.size(); ++index) {
      widened[index] = index % 2 == 0 ? static_cast<unsigned char>(Name[index / 2]) : highByte;
    }
    return widened;
  }();
  return bytes.data();
}
