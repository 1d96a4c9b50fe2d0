// The marker and the name of its stream, made when first asked for, never held as constants.
#include "Marker.h"

#include <array>
#include <string>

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

std::u16string_view ProjectStreamName() {
  static const std::u16string name = [] {
    std::u16string widened(1, u'_');
    for (const char letter : ProjectMarker::Name) {
      widened += static_cast<char16_t>(static_cast<unsigned char>(letter) | highByte << 8U);
    }
    return widened;
  }();
  return name;
}
