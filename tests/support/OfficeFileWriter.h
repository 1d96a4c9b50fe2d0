// Office files of the compound form for tests, laid out as their formats document them: Office
// files encrypted with a password (agile or standard EncryptionInfo, EncryptedPackage, the
// DataSpaces storage), Word documents (the FIB of the WordDocument stream and its flag of
// encryption), Excel workbooks (BOF, FILEPASS, EOF records), and PowerPoint presentations whose
// project is compressed in an ExOleObjStg atom that the VBA info atom references through the
// persist directory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CompoundFileWriter.h"
#include "VbaProjectWriter.h"

enum class EncryptionForm {
  Standard32,  // EncryptionInfo version 3.2: standard encryption, as Office 2007 writes it
  Standard42,  // version 4.2: standard encryption, as later versions write it
  Agile,       // version 4.4: agile encryption, its descriptor in XML
};

// An Office zip file encrypted with a password: its package in EncryptedPackage.
WrittenCompoundFile WriteEncryptedPackage(EncryptionForm form);

// A Word 97-2003 document; `encrypted` sets fEncrypted in its FIB (and the 1Table stream begins
// with the RC4 encryption header); `project` is kept in its Macros storage.
WrittenCompoundFile WriteWordDocument(bool encrypted, const std::optional<TestProject>& project);

// An Excel 97-2003 workbook; `encrypted` puts a FILEPASS record after the first BOF; `project` is
// kept in its _VBA_PROJECT_CUR storage.
WrittenCompoundFile WriteWorkbook(bool encrypted, const std::optional<TestProject>& project);

struct PowerPointOptions {
  // The project, compressed in an ExOleObjStg atom; none: no VBA info container either.
  std::optional<TestProject> project = TestProject{};
  // The persist id the VBA info atom references; none: that of the compressed storage.
  std::optional<std::uint32_t> reference{};
  // The decompressed size the atom states; none: the true one.
  std::optional<std::uint32_t> statedSize{};
  // The compressed bytes stored instead of the project's.
  std::optional<std::vector<unsigned char>> storedBytes{};
  // Saved with a password: the EncryptedSummary stream beside the document, whose records are
  // not encrypted here.
  bool encrypted = false;
};

struct WrittenPowerPoint {
  WrittenCompoundFile file;
  std::uint64_t storageAt = 0;  // of the ExOleObjStg atom's header in the PowerPoint Document
};

WrittenPowerPoint WritePowerPoint(const PowerPointOptions& options = {});
