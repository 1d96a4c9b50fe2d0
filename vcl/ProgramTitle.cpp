// The title from a program file's name: no folder or extension, lower case after the first letter.
#include "vcl/ProgramTitle.h"

namespace vcl {

namespace {

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) {
    return 4;
  }
  if (lead >= 0xE0) {
    return 3;
  }
  return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

std::string ProgramTitle(std::string_view programFile) {
  const std::size_t lastSeparator = programFile.find_last_of("/\\");
  std::string_view name =
      lastSeparator == std::string_view::npos ? programFile : programFile.substr(lastSeparator + 1);
  name = name.substr(0, name.find('.'));
  if (name.empty()) {
    return {};
  }
  const std::size_t first =
      std::min(SequenceLength(static_cast<unsigned char>(name[0])), name.size());
  return std::string(name.substr(0, first)) + detail::LowerCase(name.substr(first));
}

}  // namespace vcl
