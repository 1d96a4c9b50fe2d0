// The parts of the vbascan tests' frame that only Windows has.
#include "VbascanFixture.h"
#include "tests/support/Utf8Path.h"
#include "tests/support/Win32Links.h"

void VbascanTest::MakeSkippedEntry(const std::string& relativePath) const {
  const std::filesystem::path link = Folder() / Utf8Path(relativePath);
  std::filesystem::create_directories(link.parent_path());
  MakeFolderLink(link, Folder());
}
