// What a scan must leave unchanged: a file's bytes and its modification time.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct FileState {
  std::string bytes;
  timespec modified{};

  static timespec ModifiedTime(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mtim;
  }

  static FileState Of(const std::filesystem::path& path) {
    FileState state;
    std::ifstream in(path, std::ios::binary);
    state.bytes.assign(std::istreambuf_iterator<char>(in), {});
    state.modified = ModifiedTime(path);
    return state;
  }

  friend bool operator==(const FileState& a, const FileState& b) {
    return a.bytes == b.bytes && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
  }
};
