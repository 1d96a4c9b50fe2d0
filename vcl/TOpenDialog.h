// The open-file dialog: the platform's own file dialog, configured as designed, run modally.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/TObject.h"

namespace vcl {

enum TOpenOption : unsigned {
  ofHideReadOnly = 1U << 0,   // no read-only check box
  ofFileMustExist = 1U << 1,  // only an existing file can be confirmed
  ofEnableSizing = 1U << 2,   // the dialog can be resized
};

// One entry of a filter: what the user reads, and the patterns it stands for ("*.DWG").
struct TFilterEntry {
  std::string description;
  std::string patterns;

  friend bool operator==(const TFilterEntry&, const TFilterEntry&) = default;
};

// The dialog as the platform was asked to show it, read back from the platform's own request.
struct TOpenDialogShown {
  std::string title;
  std::vector<TFilterEntry> filter;
  int filterIndex;         // 1-based entry selected on opening
  std::string fileName;    // the file it opens on; empty: the system's choice
  std::string defaultExt;  // added to a typed name without extension
  bool hidesReadOnly;
  bool fileMustExist;
  bool sizable;
};

// What the user confirmed.
struct TOpenDialogChoice {
  std::string fileName;
  int filterIndex = 1;
};

class TOpenDialog : public TObject {
 public:
  // What a test answers in place of the user: it sees the dialog as it would be shown and
  // returns the confirmed choice, or nothing for a cancel.
  using TAnswer = std::function<std::optional<TOpenDialogChoice>(const TOpenDialogShown& shown)>;

  std::string Title;
  // Pairs of "description|patterns", patterns separated by ";", e.g. "Drawings|*.DWG|All|*.*".
  std::string Filter;
  // Added to a typed name without extension when that file exists, in any case of the
  // extension where the designed case does not exist.
  std::string DefaultExt;
  unsigned Options = 0;
  std::string FileName;  // UTF-8 full path of the file last confirmed; the dialog opens on it
  int FilterIndex = 1;   // 1-based entry of Filter; the one last confirmed

  // Runs the dialog modally over the active window. True when the user confirmed a file; then
  // FileName and FilterIndex hold the choice. With ofFileMustExist it is an existing file,
  // whichever way the user confirmed. Nothing of it is kept beyond this object.
  bool Execute();

  // Filter as its entries, in order.
  [[nodiscard]] std::vector<TFilterEntry> FilterEntries() const;

  // Test seam: the next Execute asks `answer` instead of waiting for the user.
  static void SetNextAnswer(TAnswer answer);
  // The answer set for the next Execute, taken out of the seam; empty when none is set.
  static TAnswer TakeNextAnswer();

 private:
  static TAnswer nextAnswer_;
};

}  // namespace vcl
