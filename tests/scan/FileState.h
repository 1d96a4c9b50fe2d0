// What a scan must leave unchanged: a file's bytes and its modification time.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct FileState {
  std::string bytes;
  std::filesystem::file_time_type modified{};

  static FileState Of(const std::filesystem::path& path) {
    FileState state;
    std::ifstream in(path, std::ios::binary);
    state.bytes.assign(std::istreambuf_iterator<char>(in), {});
    state.modified = std::filesystem::last_write_time(path);
    return state;
  }

  friend bool operator==(const FileState& a, const FileState& b) = default;
};
