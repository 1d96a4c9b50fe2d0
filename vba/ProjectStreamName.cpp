// "_VBA_PROJECT" in UTF-16, widened from one-byte letters when first asked for.
#include "ProjectStreamName.h"

#include <string>

namespace vba {
namespace {

// The high byte of each letter. Read through a volatile, so that the compiler cannot work the name
// out and keep it among the program's constants, whatever the optimisation.
volatile unsigned char highByte = 0;

}  // namespace

std::u16string_view ProjectStreamName() {
  static const std::u16string name = [] {
    std::u16string widened;
    for (const char letter : std::string_view("_VBA_PROJECT")) {
      widened += static_cast<char16_t>(static_cast<unsigned char>(letter) | highByte << 8U);
    }
    return widened;
  }();
  return name;
}

}  // namespace vba
