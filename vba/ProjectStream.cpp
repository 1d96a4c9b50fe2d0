// Parsing the PROJECT stream's Document= and BaseClass= lines.
#include "ProjectStream.h"

#include <algorithm>
#include <cctype>

#include "text/CodePage.h"
#include "vba/AsciiCase.h"

namespace vba {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameVbaName(text.substr(0, prefix.size()), prefix);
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
    }
  }
  return lines;
}

}  // namespace vba
