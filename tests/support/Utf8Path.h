// Paths from and to the UTF-8 text the programs take, on every platform (a std::string would be
// read in the ANSI code page on Windows).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path Utf8Path(std::string_view text) {
  return {std::u8string(text.begin(), text.end())};
}

inline std::string Utf8String(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}
