// Writes the seed corpus of the DXF reader's fuzz target into the folder given: drawings of the
// test writer, ASCII with either line end and binary, with a project whose groups cut the marker,
// a damaged one and one without a project; each after the byte that chooses the block size.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "scan/MarkerSearch.h"
#include "tests/support/DxfWriter.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << '\x07' << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dxf_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  TestProject project;
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\nSub A()\r\nEnd Sub\r\n"}};
  const std::vector<unsigned char> bytes = WriteVbaProject(project).bytes;
  DxfDrawing drawing{.lines = 1};
  drawing.project = DxfProjectObject{.bytes = bytes};
  drawing.project->firstGroupBytes = FirstGroupCuttingMarker(FindMarker(bytes), 8);
  Save(folder, "ascii-crlf", WriteDxf(drawing));
  drawing.lineEnd = "\n";
  Save(folder, "ascii-lf", WriteDxf(drawing));
  drawing.project->count = 99;
  Save(folder, "ascii-count", WriteDxf(drawing));
  drawing.binary = true;
  Save(folder, "binary-count", WriteDxf(drawing));
  drawing.project->count.reset();
  Save(folder, "binary", WriteDxf(drawing));
  Save(folder, "binary-without-project", WriteDxf({.binary = true}));
  Save(folder, "ascii-without-project", WriteDxf({}));
  return 0;
}
