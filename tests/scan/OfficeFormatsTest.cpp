// Office files that hide the marker: zip files whose member holds the project deflated, PowerPoint
// files whose project is zlib-compressed, and encrypted Office files; each whole, damaged, as a
// file and as a stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "scan/office/ZipFormat.h"
#include "tests/support/CompoundFileWriter.h"
#include "tests/support/MemorySource.h"
#include "tests/support/OfficeFileWriter.h"
#include "tests/support/ReferenceScan.h"
#include "tests/support/RowName.h"
#include "tests/support/ZipWriter.h"

namespace {

TestProject SmallProject() {
  TestProject project;
  project.modules = {
      {.name = "Module1",
       .source = "Attribute VB_Name = \"Module1\"\r\nSub AutoOpen()\r\nEnd Sub\r\n"}};
  return project;
}

Bytes ProjectFile() { return WriteVbaProject(SmallProject()).bytes; }

Bytes Xml(const std::string& text) { return Ascii("<?xml version=\"1.0\"?>" + text); }

// The members of an .xlsm as Excel lays them out, the project's member named `projectName`.
std::vector<ZipMember> Workbook(const std::string& projectName = "xl/vbaProject.bin",
                                bool dataDescriptor = false) {
  std::vector<ZipMember> members = {
      {.name = "[Content_Types].xml", .bytes = Xml("<Types/>")},
      {.name = "_rels/.rels", .bytes = Xml("<Relationships/>")},
      {.name = "xl/workbook.xml", .bytes = Xml("<workbook/>")},
      {.name = projectName, .bytes = ProjectFile()},
      {.name = "xl/worksheets/sheet1.xml", .bytes = Xml("<worksheet/>")},
  };
  for (ZipMember& member : members) {
    member.dataDescriptor = dataDescriptor;
  }
  return members;
}

// What a scan answers: where the project was found, with the problems met, or the error.
std::string Answer(const Bytes& bytes, MemorySource::Kind kind, std::size_t blockSize = 4096) {
  MemorySource source(bytes, kind);
  MarkerScanner scanner(blockSize, 1);
  try {
    const ScanReport report = scanner.ScanSource(source);
    if (report.markerOffset) {
      return "marker at " + std::to_string(*report.markerOffset);
    }
    if (!report.hidden) {
      return "clean";
    }
    const HiddenProject& hidden = *report.hidden;
    std::string answer = "in " + hidden.container + " at " + std::to_string(hidden.storedAt);
    // The decoded bytes hold the marker where the report says.
    if (ReferenceMarkerOffset(hidden.bytes) != hidden.markerOffset) {
      answer += " (marker misplaced)";
    }
    for (const std::string& problem : hidden.problems) {
      answer += "; " + problem;
    }
    return answer;
  } catch (const EInOutError& error) {
    return "error " + std::to_string(error.ErrorCode());
  }
}

struct Made {
  Bytes bytes;
  std::string answer;  // what the scan answers; the offsets are of the local header or the atom
};

struct Case {
  const char* name;
  Made (*make)();
};

std::string At(const std::string& container, std::uint64_t offset) {
  return "in " + container + " at " + std::to_string(offset);
}

Bytes CompoundSignatureBytes() { return {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}; }

Made WithProjectIn(const WrittenZip& zip, std::size_t member, const std::string& name,
                   const std::string& problems = "") {
  return {zip.bytes, At("zip member " + name, zip.localHeaders[member]) + problems};
}

const Case ZipCases[] = {
    {"XlsmProject", [] { return WithProjectIn(WriteZip(Workbook()), 3, "xl/vbaProject.bin"); }},
    {"RenamedMemberWithDataDescriptors",
     [] {
       return WithProjectIn(WriteZip(Workbook("customXml/item9.dat", true)), 3,
                            "customXml/item9.dat");
     }},
    {"StoredMemberAndAComment",
     [] {
       std::vector<ZipMember> members = Workbook();
       members[3].method = 0;
       const Bytes bytes =
           WriteZip(members, {.comment = "a comment PK\x05\x06 that looks like an end"}).bytes;
       // A stored project holds the marker in the file's own bytes.
       return Made{bytes, "marker at " + std::to_string(*ReferenceMarkerOffset(bytes))};
     }},
    {"Zip64",
     [] { return WithProjectIn(WriteZip(Workbook(), {.zip64 = true}), 3, "xl/vbaProject.bin"); }},
    {"DocxWithoutProject",
     [] {
       return Made{WriteZip({{.name = "[Content_Types].xml", .bytes = Xml("<Types/>")},
                             {.name = "word/document.xml", .bytes = Xml("<document/>")}})
                       .bytes,
                   "clean"};
     }},
    {"XlsmEmbeddedInADocx",
     [] {
       const WrittenZip zip =
           WriteZip({{.name = "word/document.xml", .bytes = Xml("<document/>")},
                     {.name = "word/embeddings/Book1.xlsm", .bytes = WriteZip(Workbook()).bytes}});
       return WithProjectIn(zip, 1, "word/embeddings/Book1.xlsm, zip member xl/vbaProject.bin",
                            "; member word/embeddings/Book1.xlsm: a zip inside the zip");
     }},
    {"ZipsThreeDeepAreNotOpened",
     [] {
       const Bytes inner =
           WriteZip({{.name = "in.xlsm", .bytes = WriteZip(Workbook()).bytes}}).bytes;
       return Made{WriteZip({{.name = "out.zip", .bytes = inner}}).bytes, "error 1392"};
     }},
    {"EncryptedMember",
     [] {
       std::vector<ZipMember> members = Workbook();
       members[3].encrypted = true;
       return Made{WriteZip(members).bytes, "error 6002"};
     }},
    {"EncryptedMemberBesideTheProject",
     [] {
       std::vector<ZipMember> members = Workbook();
       members[1].encrypted = true;
       return WithProjectIn(WriteZip(members), 3, "xl/vbaProject.bin",
                            "; member _rels/.rels: encrypted");
     }},
    {"CentralDirectoryPastTheFile",
     [] {
       WrittenZip zip = WriteZip(Workbook());
       zip.Put32(zip.endAt + 16, static_cast<std::uint32_t>(zip.bytes.size()));
       return Made{zip.bytes, "error 1392"};
     }},
    {"EndRecordCutOff",
     [] {
       Bytes bytes = WriteZip(Workbook()).bytes;
       bytes.resize(bytes.size() - 10);
       return Made{bytes, "error 1392"};
     }},
    {"StatedSizeDisagrees",
     [] {
       WrittenZip zip = WriteZip(Workbook());
       zip.Put32(zip.centralHeaders[3] + 24, 100);
       return WithProjectIn(zip, 3, "xl/vbaProject.bin",
                            "; member xl/vbaProject.bin: stated size 100, inflates to " +
                                std::to_string(ProjectFile().size()) + " bytes");
     }},
    {"DamagedDeflateData",
     [] {
       WrittenZip zip = WriteZip(Workbook());
       // Past its first bytes: the member still starts as a compound file.
       const std::uint64_t data = zip.localHeaders[3] + 30 + 17;
       for (std::uint64_t at = data + 40; at < data + 80; ++at) {
         zip.bytes[at] = 0xFF;
       }
       return Made{zip.bytes, "error 1392"};
     }},
    {"CompressionMethodNotRead",
     [] {
       WrittenZip zip = WriteZip(Workbook());
       zip.Put16(zip.centralHeaders[3] + 10, 14);
       return Made{zip.bytes, "error 1392"};
     }},
    {"OverlappingMembers",
     [] {
       // A second entry for the project's data, as a zip made to inflate over and over has.
       WrittenZip zip = WriteZip(Workbook());
       zip.Put32(zip.centralHeaders[4] + 42, static_cast<std::uint32_t>(zip.localHeaders[3]));
       return WithProjectIn(zip, 3, "xl/vbaProject.bin",
                            "; members xl/vbaProject.bin and xl/worksheets/sheet1.xml overlap");
     }},
    {"MemberPastTheLimit",
     [] {
       Bytes huge = CompoundSignatureBytes();
       huge.resize(HiddenBytesLimit + 1);
       return Made{WriteZip({{.name = "xl/vbaProject.bin", .bytes = huge}}).bytes, "error 223"};
     }},
    {"MembersPastTheTotalLimit",
     [] {
       // The data of one member of 60 MiB, which five entries name.
       Bytes big = CompoundSignatureBytes();
       big.resize(std::size_t{60} << 20U);
       std::vector<ZipMember> members(5, ZipMember{.name = "a.bin"});
       members[0].bytes = big;
       WrittenZip zip = WriteZip(members);
       for (std::size_t index = 1; index < 5; ++index) {
         for (const std::uint64_t field : {16, 20, 24}) {
           zip.Put32(zip.centralHeaders[index] + field, zip.Get32(zip.centralHeaders[0] + field));
         }
         zip.Put32(zip.centralHeaders[index] + 42, 0);
       }
       return Made{zip.bytes, "error 223"};
     }},
};

class ZipFiles : public ::testing::TestWithParam<Case> {};

TEST_P(ZipFiles, AreLookedIntoAsFilesAndAsStreams) {
  const Made made = GetParam().make();
  EXPECT_EQ(Answer(made.bytes, MemorySource::Kind::File), made.answer);
  EXPECT_EQ(Answer(made.bytes, MemorySource::Kind::Stream), made.answer);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return RowName(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Office, ZipFiles, ::testing::ValuesIn(ZipCases), CaseName);

// The first marker in the file's own bytes, as the plain scan finds it.
Made MarkerInBytes(const Bytes& bytes) {
  return {bytes, "marker at " + std::to_string(*ReferenceMarkerOffset(bytes))};
}

Made PowerPointWith(const PowerPointOptions& options, const std::string& problems = "") {
  const WrittenPowerPoint written = WritePowerPoint(options);
  const WrittenCompoundFile& file = written.file;
  // Where the atom lies in the file: the PowerPoint Document's sectors follow its chain.
  const std::uint64_t sector = written.storageAt / file.sectorSize;
  std::uint32_t place = file.StartSector(u"PowerPoint Document");
  for (std::uint64_t index = 0; index < sector; ++index) {
    place = file.Get32(file.FatEntryOffset(place));
  }
  return {file.bytes, At("PowerPoint compressed storage",
                         file.SectorOffset(place) + written.storageAt % file.sectorSize) +
                          problems};
}

const Case CompoundCases[] = {
    {"StandardEncryption32",
     [] {
       return Made{WriteEncryptedPackage(EncryptionForm::Standard32).bytes, "error 6002"};
     }},
    {"StandardEncryption42",
     [] {
       return Made{WriteEncryptedPackage(EncryptionForm::Standard42).bytes, "error 6002"};
     }},
    {"AgileEncryption",
     [] {
       return Made{WriteEncryptedPackage(EncryptionForm::Agile).bytes, "error 6002"};
     }},
    {"EncryptionInfoWithoutPackage",
     [] {
       CompoundFileWriter writer;
       writer.AddStream(u"EncryptionInfo", Bytes(200, 4));
       writer.AddStream(u"Data", Bytes(200, 5));
       return Made{writer.Write().bytes, "clean"};
     }},
    {"EncryptedWordDocument",
     [] {
       return Made{WriteWordDocument(true, std::nullopt).bytes, "error 6002"};
     }},
    {"WordDocument",
     [] {
       return Made{WriteWordDocument(false, std::nullopt).bytes, "clean"};
     }},
    {"EncryptedWordDocumentWithMacros",
     [] { return MarkerInBytes(WriteWordDocument(true, SmallProject()).bytes); }},
    {"WorkbookWithFilePass",
     [] {
       return Made{WriteWorkbook(true, std::nullopt).bytes, "error 6002"};
     }},
    {"Workbook",
     [] {
       return Made{WriteWorkbook(false, std::nullopt).bytes, "clean"};
     }},
    {"WorkbookWithFilePassAndMacros",
     [] { return MarkerInBytes(WriteWorkbook(true, SmallProject()).bytes); }},
    {"PowerPointProject", [] { return PowerPointWith({}); }},
    {"EncryptedPowerPoint",
     [] {
       return Made{WritePowerPoint({.project = std::nullopt, .encrypted = true}).file.bytes,
                   "error 6002"};
     }},
    {"PowerPointWithoutProject",
     [] {
       return Made{WritePowerPoint({.project = std::nullopt}).file.bytes, "clean"};
     }},
    {"PowerPointReferenceToNothing",
     [] {
       return PowerPointWith({.reference = 7}, "; the VBA info atom names no compressed storage");
     }},
    {"PowerPointStatedSizeDisagrees",
     [] {
       const WrittenPowerPoint written = WritePowerPoint({});
       return PowerPointWith({.statedSize = 5},
                             "; storage at offset " + std::to_string(written.storageAt) +
                                 ": stated size 5, inflates to " +
                                 std::to_string(ProjectFile().size()) + " bytes");
     }},
    {"PowerPointDamagedStorage",
     [] {
       Bytes damaged = Deflated(ProjectFile(), true);
       damaged.resize(damaged.size() / 2);
       return Made{WritePowerPoint({.storedBytes = damaged}).file.bytes, "error 1392"};
     }},
    {"DamagedDirectory",
     [] {
       WrittenCompoundFile file = WriteWordDocument(true, std::nullopt);
       file.Put32(0x30, 0xFFFFFF00);  // the directory's first sector
       return Made{file.bytes, "error 1392"};
     }},
    {"FatChainLoop",
     [] {
       WrittenCompoundFile file = WriteWorkbook(false, std::nullopt);
       const std::uint32_t start = file.StartSector(u"Workbook");
       file.Put32(file.FatEntryOffset(start), start);
       return Made{file.bytes, "error 1392"};
     }},
};

class CompoundFiles : public ::testing::TestWithParam<Case> {};

TEST_P(CompoundFiles, AreLookedIntoAsFilesAndAsStreams) {
  const Made made = GetParam().make();
  EXPECT_EQ(Answer(made.bytes, MemorySource::Kind::File), made.answer);
  EXPECT_EQ(Answer(made.bytes, MemorySource::Kind::Stream), made.answer);
}

INSTANTIATE_TEST_SUITE_P(Office, CompoundFiles, ::testing::ValuesIn(CompoundCases), CaseName);

TEST(OfficeStreams, KeepBytesUpToTheLimitAndOnlyWhenTheFirstBytesNameTheFormat) {
  // A zip on standard input larger than what is kept cannot be looked into: never clean.
  Bytes large = Xml("<a/>");
  large.resize(HiddenBytesLimit, ' ');
  const Bytes zip = WriteZip({{.name = "big.xml", .bytes = large, .method = 0}}).bytes;
  constexpr std::size_t Block = MarkerScanner::DefaultBlockSize;
  EXPECT_EQ(Answer(zip, MemorySource::Kind::Stream, Block), "error 223");
  EXPECT_EQ(Answer(zip, MemorySource::Kind::File, Block), "clean");
  // So with every format that hides the marker, a drawing of the 2000 format among them.
  Bytes drawing2000 = Ascii("AC1015");
  drawing2000.resize(HiddenBytesLimit + 10, 0);
  EXPECT_EQ(Answer(drawing2000, MemorySource::Kind::Stream, Block), "error 223");
  // Other streams keep nothing and are read as before, at any size.
  Bytes drawing = Ascii("AC1018");
  drawing.resize(HiddenBytesLimit + 10, 0);
  EXPECT_EQ(Answer(drawing, MemorySource::Kind::Stream, Block), "clean");
  // A stream of a few bytes that name a zip is decided at its end.
  EXPECT_EQ(Answer(Ascii("PK\x03\x04"), MemorySource::Kind::Stream), "error 1392");
}

}  // namespace
