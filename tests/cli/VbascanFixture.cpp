// The fixture of the vbascan tests: the bytes and files they make, and the runs of the program.
#include "VbascanFixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "scan/Marker.h"
#include "tests/support/Utf8Path.h"

std::string MarkerBytes() { return {VbaProjectMarker.begin(), VbaProjectMarker.end()}; }

std::string CleanBytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  for (std::size_t index = 0; bytes.size() < size; ++index) {
    bytes +=
        index % 7 == 0 ? '\x56' : (index % 7 == 1 ? '\0' : static_cast<char>('a' + index % 26));
  }
  return bytes;
}

std::string BytesWithMarker(std::size_t before, std::size_t after) {
  return CleanBytes(before) + MarkerBytes() + CleanBytes(after);
}

std::vector<std::string> Pieces(const std::string& text, char end) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) {
    pieces.push_back(text.substr(start));
  }
  return pieces;
}

std::string WalkJoined(std::string text) {
  if (OnWindows) {
    std::replace(text.begin(), text.end(), '/', '\\');
  }
  return text;
}

void VbascanTest::Write(const std::string& relativePath, const std::string& bytes) const {
  const std::filesystem::path file = Folder() / Utf8Path(relativePath);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

void VbascanTest::MakeFolder(const std::string& relativePath) const {
  std::filesystem::create_directories(Folder() / Utf8Path(relativePath));
}

void VbascanTest::MakeLink(const std::string& target, const std::string& relativePath) const {
  const std::filesystem::path link = Folder() / Utf8Path(relativePath);
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(Utf8Path(target), link);
}

ProcessResult VbascanTest::Run(const std::vector<std::string>& arguments,
                               ProcessRequest request) const {
  // Made absolute once, against the folder the tests started in.
  static const std::string program = Utf8String(std::filesystem::absolute(Utf8Path(VBASCAN_PATH)));
  request.arguments = {program};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.workingFolder = Folder();
  return RunProcess(request);
}
