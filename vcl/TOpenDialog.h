// The open-file dialog: Qt's own file dialog, configured as designed, run modally.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace vcl {

enum TOpenOption : unsigned {
  ofHideReadOnly = 1U << 0,   // no read-only check box (Qt's dialog never has one)
  ofFileMustExist = 1U << 1,  // only an existing file can be confirmed
  ofEnableSizing = 1U << 2,   // the dialog can be resized
};

class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  // What a test answers in place of the user: it sees the dialog as configured and returns the
  // confirmed file, or nothing for a cancel. It may also pick a filter entry on the dialog.
  using TAnswer = std::function<std::optional<QString>(QFileDialog& dialog)>;

  explicit TOpenDialog(QObject* owner);

  QString Title;
  // Pairs of "description|patterns", patterns separated by ";", e.g. "Drawings|*.DWG|All|*.*".
  QString Filter;
  // Added to a typed name without extension when that file exists, in any case of the
  // extension where the designed case does not exist.
  QString DefaultExt;
  unsigned Options = 0;
  QString FileName;     // the full path of the file last confirmed; the dialog opens on it
  int FilterIndex = 1;  // 1-based entry of Filter; the one last confirmed

  // Runs the dialog modally over the active window. True when the user confirmed a file; then
  // FileName and FilterIndex hold the choice. With ofFileMustExist it is an existing file,
  // whichever way the user confirmed. Nothing of it is kept beyond this object.
  bool Execute();

  // The dialog Execute shows, configured from the properties above.
  [[nodiscard]] std::unique_ptr<QFileDialog> CreateDialog(QWidget* parent) const;

  // Test seam: the next Execute asks `answer` instead of showing the dialog.
  static void SetNextAnswer(TAnswer answer);

 private:
  // The name filters as Qt writes them, in the order of Filter.
  [[nodiscard]] QStringList NameFilters() const;
  // The 1-based entry of Filter that `selected` names, by description or in full; 1 if none.
  [[nodiscard]] int FilterIndexOf(const QString& selected) const;

  static TAnswer nextAnswer_;
};

}  // namespace vcl
