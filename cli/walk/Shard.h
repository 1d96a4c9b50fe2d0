// --shard K/N: which share of a tree's files a run scans, by a hash that every system computes
// alike, so that N runs on N machines scan each file exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The shard (from 1 to `count`) of a path: the 64-bit FNV-1a hash of its bytes, mixed by the
// finaliser of splitmix64, modulo `count`, plus 1. The path is the one below the folder named,
// names joined with "/" on every system (or a path as named, its separators made "/").
std::uint32_t ShardOf(std::string_view path, std::uint32_t count);

// The path by which a result of a walk of `root` is sharded: `path` as the walk printed it, less
// the root and the separator after it, with "/" between names; "" for the root itself. A path
// named on its own (`root` empty) keeps all of it, its separators made "/".
std::string ShardedPath(std::string_view root, std::string_view path);
