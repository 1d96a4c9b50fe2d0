// The stable hash of --shard and the path it is taken of.
#include "cli/walk/Shard.h"

#include <algorithm>

#include "scan/os/SystemCodes.h"

std::uint32_t ShardOf(std::string_view path, std::uint32_t count) {
  // FNV-1a, 64 bits.
  std::uint64_t hash = 0xcbf29ce484222325U;
  for (const char byte : path) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3U;
  }
  // splitmix64's finaliser spreads FNV's low bits, which alone would follow the last bytes.
  hash ^= hash >> 30U;
  hash *= 0xbf58476d1ce4e5b9U;
  hash ^= hash >> 27U;
  hash *= 0x94d049bb133111ebU;
  hash ^= hash >> 31U;
  return static_cast<std::uint32_t>(hash % count) + 1;
}

std::string ShardedPath(std::string_view root, std::string_view path) {
  std::string below{path.substr(std::min(root.size(), path.size()))};
  // Windows joins names with "\\", which no name there holds; elsewhere it is a name's byte.
  if (os::BackslashSeparatesNames) {
    std::replace(below.begin(), below.end(), '\\', '/');
  }
  // The walk puts a separator after a root that does not end in one.
  if (!root.empty() && !below.empty() && below.front() == '/') {
    below.erase(0, 1);
  }
  return below;
}
