// The open-file dialog's filter and its test seam, the same on every platform.
#include "vcl/TOpenDialog.h"

#include <utility>

namespace vcl {

TOpenDialog::TAnswer TOpenDialog::nextAnswer_;

std::vector<TFilterEntry> TOpenDialog::FilterEntries() const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = Filter.find('|', start);
    parts.push_back(
        Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) {
      break;
    }
    start = bar + 1;
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    entries.push_back({parts[i], parts[i + 1]});
  }
  return entries;
}

void TOpenDialog::SetNextAnswer(TAnswer answer) { nextAnswer_ = std::move(answer); }

TOpenDialog::TAnswer TOpenDialog::TakeNextAnswer() { return std::exchange(nextAnswer_, nullptr); }

}  // namespace vcl
