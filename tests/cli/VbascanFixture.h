// The frame of every vbascan test: a fresh folder with the files a test makes, and the real
// program run in it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProcessRunner.h"
#include "tests/support/TempFolder.h"

// The 21 marker bytes.
std::string MarkerBytes();
// `before` filler bytes, the marker, then `after` filler bytes. The filler holds 56 00 pairs, so
// that the scan meets broken starts of the marker.
std::string BytesWithMarker(std::size_t before, std::size_t after);
// Filler bytes without the marker.
std::string CleanBytes(std::size_t size);
// The pieces of `text` ended by `end`, without the ends.
std::vector<std::string> Pieces(const std::string& text, char end = '\n');

#ifdef _WIN32
inline constexpr bool OnWindows = true;
#else
inline constexpr bool OnWindows = false;
#endif

// `text` with each "/" as a walk joins the names it adds: a backslash on Windows, a slash
// elsewhere. For what a walk of a root typed without any separator prints.
std::string WalkJoined(std::string text);

// Whether some process has the file or folder at `path` (absolute, links resolved) open, as read
// from /proc: POSIX systems only. A walk keeps a folder open while jobs of its files wait; a
// scan keeps a pipe open while it waits for a writer.
bool SomeProcessHoldsOpen(const std::filesystem::path& path);

// What vbascan says of the entry that MakeSkippedEntry makes, in "skipped (...)".
extern const char* const SkippedEntryReason;
// The message for an entry that UnreadableEntry keeps from the run.
extern const char* const UnreadableEntryMessage;

// Keeps a file or a folder from being read while it lives: on POSIX systems no permission at all
// (so the run must be unprivileged), on Windows a handle that shares it with nobody.
class UnreadableEntry {
 public:
  explicit UnreadableEntry(std::filesystem::path path);
  UnreadableEntry(const UnreadableEntry&) = delete;
  UnreadableEntry& operator=(const UnreadableEntry&) = delete;
  ~UnreadableEntry();

 private:
  std::filesystem::path path_;
  void* handle_ = nullptr;  // Windows only: the handle that holds the entry
};

class VbascanTest : public ::testing::Test {
 protected:
  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_.Path(); }
  // Writes a file below the test's folder, making the folders on its way.
  void Write(const std::string& relativePath, const std::string& bytes) const;
  void MakeFolder(const std::string& relativePath) const;
  void MakeFifo(const std::string& relativePath) const;  // POSIX systems only
  // An entry that a walk skips: a named pipe on POSIX systems, a link to a folder on Windows.
  void MakeSkippedEntry(const std::string& relativePath) const;
  void MakeLink(const std::string& target, const std::string& relativePath) const;
  // Hides a file as the system does: on Windows the hidden and system attributes; on POSIX
  // systems the leading dot of its name is all there is to it.
  void MarkHidden(const std::string& relativePath) const;

  // Runs vbascan with these arguments in the test's folder; `request` gives the rest.
  [[nodiscard]] ProcessResult Run(const std::vector<std::string>& arguments,
                                  ProcessRequest request = {}) const;

 private:
  TempFolder folder_;
};
