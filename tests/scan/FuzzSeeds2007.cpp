// Writes the 2007 reader's fuzz seeds into the folder given: drawings of the test writer with
// coded and plain project sections, compressed or not.
#include <fstream>
#include <string>

#include "tests/support/Drawing2007Writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 64;
  }
  const std::string folder = argv[1];
  std::vector<unsigned char> project(3000);
  for (std::size_t index = 0; index < project.size(); ++index) {
    project[index] = static_cast<unsigned char>(index % 7 == 0 ? 0x56 : index & 0x3F);
  }
  const std::string name = "VBA_PROJECT";
  for (std::size_t index = 0; index < name.size(); ++index) {
    project[1000 + index * 2] = static_cast<unsigned char>(name[index]);
    project[1001 + index * 2] = 0;
  }
  int seed = 0;
  for (const bool coded : {true, false}) {
    for (const bool compressed : {true, false}) {
      Drawing2007Layout layout;
      layout.sections.push_back({"AcDb:Header", std::vector<unsigned char>(600, 0x20), true, true});
      layout.sections.push_back({ProjectSection2007, project, coded, compressed, 1024});
      layout.pagesReversed = compressed;
      layout.projectAddress = coded ? 0x480 : 0;
      const WrittenDrawing2007 drawing = WriteDrawing2007(layout);
      std::ofstream out(folder + "/drawing2007-" + std::to_string(seed++), std::ios::binary);
      out.write(reinterpret_cast<const char*>(drawing.bytes.data()),
                static_cast<std::streamsize>(drawing.bytes.size()));
    }
  }
  return 0;
}
