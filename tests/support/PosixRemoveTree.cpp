// Removing a test's folder on POSIX systems, where remove_all never follows a link.
#include <system_error>

#include "RemoveTree.h"

void RemoveTree(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
