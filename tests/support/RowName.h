// A table row's description as the name of its own test: letters and digits kept, every other
// character an underscore, as GoogleTest's names allow.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string RowName(std::string_view what) {
  std::string name;
  for (const char c : what) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}
