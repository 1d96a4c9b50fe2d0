// The file type column's texts in Czech.
#include "vcl/CzechFileTypeTexts.h"

#include <array>
#include <cstring>
#include <utility>

namespace vcl {

namespace {

// Qt's words for the kinds of entry that have no file type of their own.
constexpr std::array<std::pair<const char*, const char*>, 5> FileTypeTexts{{
    {"Folder", "Složka"},
    {"Drive", "Disk"},
    {"%1 File", "Soubor %1"},
    {"Shortcut", "Zástupce"},
    {"Unknown", "Neznámý"},
}};

}  // namespace

QString TCzechFileTypeTexts::translate(const char* context, const char* sourceText,
                                       const char* /*disambiguation*/, int /*n*/) const {
  if (context == nullptr || sourceText == nullptr ||
      std::strcmp(context, "QAbstractFileIconProvider") != 0) {
    return {};
  }
  for (const auto& [english, czech] : FileTypeTexts) {
    if (std::strcmp(sourceText, english) == 0) {
      return QString::fromUtf8(czech);
    }
  }
  return {};
}

}  // namespace vcl
