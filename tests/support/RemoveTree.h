// Removes a folder with everything in it, never following a link out of it; failures are ignored.
#pragma once

#include <filesystem>

void RemoveTree(const std::filesystem::path& folder);
