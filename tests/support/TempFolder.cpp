// Makes a test's temporary folder under a fresh random name, and removes it with its contents.
#include "TempFolder.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "RemoveTree.h"

TempFolder::TempFolder() {
  // A random name not yet taken: create_directory makes it only where nothing was.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = temporary / ("vbatest-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(path_)) {
      break;
    }
  }
  // Other users (a test may run a process as an unprivileged one) may enter it.
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::filesystem::path TempFolder::Write(const std::string& name,
                                        std::span<const unsigned char> bytes) const {
  auto file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
  return file;
}
