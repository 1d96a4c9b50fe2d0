// Writes the seed corpus of the project reader's and the locating step's fuzz targets into the
// folder given: projects of the test writer in both versions, alone and after other bytes, and the
// worked examples of the format's compression; with "drawings" after it, the drawing reader's:
// drawings of the 2004 format the test writer lays out, and each of their damaged variants.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/Drawing2004Writer.h"
#include "tests/support/OvbaCompressor.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

void Save(const std::string& folder, const std::string& name,
          const std::vector<unsigned char>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TestProject Drawing() {
  TestProject project;
  project.name = "Seed";
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                 "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\nEnd Sub\r\n",
       .cacheBytes = 20},
      {.name = "Module1",
       .source = "Attribute VB_Name = \"Module1\"\r\nSub AutoOpen()\r\n' x _\r\nEnd Sub\r\n"},
      {.name = "Class1", .kind = TestModuleKind::Class, .source = "Option Explicit\r\n"},
      {.name = "UserForm1", .kind = TestModuleKind::Form, .source = ""},
  };
  return project;
}

void SaveDrawings(const std::string& folder) {
  const std::vector<unsigned char> project = WriteVbaProject(Drawing(), 3).bytes;
  // Pages of 0x800 bytes: several, in a seed small enough to mutate.
  Save(folder, "drawing-2004", WriteDrawing2004({.project = project, .pageData = 0x800}).bytes);
  Save(folder, "drawing-2018-orphaned",
       WriteDrawing2004(
           {.version = "AC1032", .project = project, .pageData = 0x800, .announced = false})
           .bytes);
  Save(folder, "drawing-without-project", WriteDrawing2004({}).bytes);
  const std::pair<const char*, DrawingDamage2004> damages[] = {
      {"header-in-the-clear", DrawingDamage2004::HeaderInTheClear},
      {"page-map-past-the-end", DrawingDamage2004::PageMapPastTheEnd},
      {"page-header-of-other-address", DrawingDamage2004::PageHeaderOfOtherAddress},
      {"page-listed-twice", DrawingDamage2004::PageListedTwice},
      {"pages-overlap", DrawingDamage2004::PagesOverlap},
      {"section-larger-than-file", DrawingDamage2004::SectionLargerThanFile},
      {"page-map-opcode-broken", DrawingDamage2004::PageMapOpcodeBroken},
      {"page-map-claims-too-much", DrawingDamage2004::PageMapClaimsTooMuch},
      {"page-past-the-end", DrawingDamage2004::PagePastTheEnd}};
  for (const auto& [name, damage] : damages) {
    Save(folder, std::string("drawing-") + name,
         WriteDrawing2004({.project = project, .pageData = 0x800, .damage = damage}).bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "drawings")) {
    std::cerr << "usage: vba_fuzz_seeds FOLDER [drawings]\n";
    return 2;
  }
  const std::string folder = argv[1];
  if (argc == 3) {
    SaveDrawings(folder);
    return 0;
  }
  Save(folder, "drawing-v3", WriteVbaProject(Drawing(), 3).bytes);
  Save(folder, "drawing-v4", WriteVbaProject(Drawing(), 4).bytes);
  TestProject czech = Drawing();
  czech.codePage = 1250;
  czech.modules[1].name =
      "V\xFDpo\xE8"
      "et";
  czech.modules[1].unicodeName = u"V\u00FDpo\u010Det";
  czech.storage = u"Macros";
  Save(folder, "czech-in-storage", WriteVbaProject(czech, 3).bytes);
  TestProject big = Drawing();
  big.modules[0].cacheBytes = 5000;  // a module stream in sectors of its own
  Save(folder, "regular-stream", WriteVbaProject(big, 3).bytes);
  // Code that the findings read: a Declare, calls between procedures, strings, a password.
  TestProject acting = Drawing();
  acting.password = true;
  acting.modules[1].source =
      "Attribute VB_Name = \"Module1\"\r\n"
      "Private Declare PtrSafe Function Go Lib \"shell32\" Alias \"ShellExecuteA\" () As Long\r\n"
      "Sub AutoOpen()\r\n  Run2: UserForm1.Show\r\nEnd Sub\r\n"
      "Sub Run2()\r\n  Set s = CreateObject(\"WScript.Shell\"): s.Run \"x\" _\r\n"
      "    & Chr(1) & \"acad.lsp\" ' Kill\r\n  Open \"y\" For Output As #1\r\nEnd Sub\r\n";
  Save(folder, "findings", WriteVbaProject(acting, 3).bytes);
  Save(folder, "example-no-compression",
       CompressContainer(std::vector<unsigned char>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                                    'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
                                                    'q', 'r', 's', 't', 'u', 'v', '.'}));
  Save(folder, "example-normal",
       {0x01, 0x2F, 0xB0, 0x00, 0x23, 0x61, 0x61, 0x61, 0x62, 0x63, 0x64, 0x65, 0x82,
        0x66, 0x00, 0x70, 0x61, 0x67, 0x68, 0x69, 0x6A, 0x01, 0x38, 0x08, 0x61, 0x6B,
        0x6C, 0x00, 0x20, 0x6D, 0x6E, 0x6F, 0x70, 0x06, 0x71, 0x02, 0x70, 0x04, 0x00,
        0x72, 0x73, 0x74, 0x75, 0x76, 0x10, 0x77, 0x78, 0x79, 0x7A, 0x00, 0x2C});
  Save(folder, "example-maximum", {0x01, 0x03, 0xB0, 0x02, 0x61, 0x45, 0x00});
  Save(folder, "dir-records", DirRecords(Drawing()));
  // For the locating step: a project after other bytes, and after a compound file that does not
  // hold it.
  std::vector<unsigned char> embedded(4112, 0x20);
  const auto project = WriteVbaProject(Drawing(), 3).bytes;
  embedded.insert(embedded.end(), project.begin(), project.end());
  Save(folder, "project-after-bytes", embedded);
  std::vector<unsigned char> nested = WriteVbaProject(czech, 4).bytes;
  nested.insert(nested.end(), project.begin(), project.end());
  Save(folder, "project-after-compound-file", nested);
  return 0;
}
