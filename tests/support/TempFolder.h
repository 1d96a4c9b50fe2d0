// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <span>
#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  // Writes a file of these bytes under the folder and returns its path.
  std::filesystem::path Write(const std::string& name, std::span<const unsigned char> bytes) const;

 private:
  std::filesystem::path path_;
};
