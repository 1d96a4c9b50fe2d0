// A UNIX socket's entry in a folder, as a server's bind() leaves it: POSIX systems only.
#pragma once

#include <filesystem>

// Binds a UNIX socket to `path` and closes it again; the entry stays. Raises std::runtime_error.
void MakeSocketFile(const std::filesystem::path& path);
