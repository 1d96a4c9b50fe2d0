// Writes the seed corpus of the zip reader's fuzz target into the folder given: Office zip files
// of the test writer, plain, with data descriptors, in zip64 form and one inside another.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/VbaProjectWriter.h"
#include "tests/support/ZipWriter.h"

namespace {

void Save(const std::string& folder, const std::string& name,
          const std::vector<unsigned char>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> Text(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<ZipMember> Members(bool dataDescriptor) {
  TestProject project;
  project.modules = {{.name = "Module1", .source = "Attribute VB_Name = \"Module1\"\r\n"}};
  return {
      {.name = "[Content_Types].xml", .bytes = Text("<Types/>"), .dataDescriptor = dataDescriptor},
      {.name = "xl/vbaProject.bin",
       .bytes = WriteVbaProject(project).bytes,
       .dataDescriptor = dataDescriptor}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: office_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  Save(folder, "xlsm", WriteZip(Members(false)).bytes);
  Save(folder, "descriptors", WriteZip(Members(true)).bytes);
  Save(folder, "zip64", WriteZip(Members(false), {.zip64 = true}).bytes);
  Save(folder, "nested",
       WriteZip({{.name = "a.xlsm", .bytes = WriteZip(Members(false)).bytes}}).bytes);
  Save(folder, "comment",
       WriteZip({{.name = "a.txt", .bytes = Text("text")}}, {.comment = "comment"}).bytes);
  return 0;
}
