// The parts of the vbascan tests' frame that only POSIX systems have.
#include <sys/stat.h>

#include <stdexcept>

#include "VbascanFixture.h"

void VbascanTest::MakeFifo(const std::string& relativePath) const {
  const std::filesystem::path fifo = Folder() / relativePath;
  std::filesystem::create_directories(fifo.parent_path());
  if (::mkfifo(fifo.c_str(), 0666) != 0) {
    throw std::runtime_error("cannot make the pipe " + fifo.string());
  }
}

void VbascanTest::MakeSkippedEntry(const std::string& relativePath) const { MakeFifo(relativePath); }
