// The PROJECT stream: the text that names which modules are document modules and which are forms.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace vba {

struct ProjectLines {
  std::vector<std::string> documents;  // Document=NAME/&H...: ThisDrawing, ThisDocument, Sheet1
  std::vector<std::string> forms;      // BaseClass=NAME: designers such as UserForm1
  // DPB= holds a password: the project is locked for viewing (DPB of no password holds one 0 byte).
  bool locked = false;
};

// Reads the lines of the stream, text in `codePage`, up to its first [section]. Names are UTF-8.
ProjectLines ParseProjectStream(std::span<const unsigned char> stream, unsigned codePage);

// Whether two VBA names are the same: ASCII letters compare in any case, as VBA's do.
bool SameVbaName(std::string_view left, std::string_view right);

}  // namespace vba
