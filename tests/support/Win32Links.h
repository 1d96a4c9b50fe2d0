// Links to folders for the Windows tests: a junction on Windows; under Wine, which cannot make
// one, a symbolic link of the Unix file system below it, which Wine lists as a reparse point.
#pragma once

#include <filesystem>

// Makes `link` lead to the folder `target`; raises std::runtime_error when it cannot.
void MakeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target);
// Removes the link itself, never what it leads to; failures are ignored.
void RemoveFolderLink(const std::filesystem::path& link);
