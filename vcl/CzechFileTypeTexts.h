// The Czech names of the file dialog's kinds of entry ("Folder", "Drive", ...), which Qt's own
// Czech translations lack.
#pragma once

#include <QTranslator>

namespace vcl {

class TCzechFileTypeTexts : public QTranslator {
  Q_OBJECT

 public:
  using QTranslator::QTranslator;

  [[nodiscard]] bool isEmpty() const override { return false; }
  // The Czech text of the file type column's `sourceText`; empty (untranslated) for any other.
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
};

}  // namespace vcl
