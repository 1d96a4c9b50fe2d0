// What --extract writes: each project found as a compound file of its own, byte for byte as it
// is stored, and with --source each module's source beside it, under names made safe on every
// system, never over a file already there.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/os/OutputFolder.h"
#include "cli/report/FileResult.h"
#include "vba/locate/LocateProject.h"

// `name` as one file name that is safe on every system: no separator, no character Windows
// refuses in a name (control characters, < > : " / \ | ? *), no leading dot (a hidden file, or
// "." and ".."), no trailing dot or blank (which Windows drops), no device name (CON, NUL, COM1,
// LPT1, ... before the first dot, in any case), never empty, at most `longest` bytes (cut
// between characters). What is changed becomes "_".
std::string SafeFileName(std::string_view name, std::size_t longest);

class Extractor {
 public:
  // Writes into `folder`, which `shownFolder` names as the user gave it.
  Extractor(std::string shownFolder, std::unique_ptr<os::OutputFolder> folder, bool withSource);

  // Writes the project found in the file `scannedPath`, its bytes in `bytes`: as
  // FILE.1.dvb, and with sources FILE.1.MODULE.bas (.cls for classes and document modules, .frm
  // for forms), FILE the scanned file's name made safe. A name already taken gets "-2", "-3", ...
  // before its extension. A failure ends the writing and is the extraction's problem.
  [[nodiscard]] Extraction Extract(const std::string& scannedPath, vba::ProjectBytes& bytes,
                                   const vba::FoundProject& found) const;

 private:
  std::string shownFolder_;
  std::unique_ptr<os::OutputFolder> folder_;
  bool withSource_;

  // Creates `stem` + `extension`, or the first of its numbered forms that is free; the name
  // chosen. Raises EInOutError.
  [[nodiscard]] std::string CreateUnique(const std::string& stem, const std::string& extension,
                                         std::span<const unsigned char> bytes) const;
  [[nodiscard]] std::string Shown(const std::string& name) const;
};

// Opens the folder of --extract, which must be empty or be created now. Raises
// std::runtime_error with a message naming the folder when it cannot be used.
std::unique_ptr<Extractor> OpenExtractor(const std::string& folder, bool withSource);
