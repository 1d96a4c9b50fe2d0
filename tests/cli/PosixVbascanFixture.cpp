// The parts of the vbascan tests' frame that only POSIX systems have.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "VbascanFixture.h"

const char* const SkippedEntryReason = "named pipe";
const char* const UnreadableEntryMessage = "File access denied.";

UnreadableEntry::UnreadableEntry(std::filesystem::path path) : path_(std::move(path)) {
  if (::chmod(path_.c_str(), 0) != 0) {
    throw std::runtime_error("cannot take the permissions of " + path_.string());
  }
}

// Gives the permissions back, so that the test's folder can be removed.
UnreadableEntry::~UnreadableEntry() {
  ::chmod(path_.c_str(), std::filesystem::is_directory(path_) ? 0755 : 0644);
}

bool SomeProcessHoldsOpen(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (fs::directory_iterator process("/proc", ignored), end; process != end;
       process.increment(ignored)) {
    const std::string pid = process->path().filename();
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(c) != 0; })) {
      continue;
    }
    for (fs::directory_iterator descriptor(process->path() / "fd", ignored); descriptor != end;
         descriptor.increment(ignored)) {
      if (fs::read_symlink(descriptor->path(), ignored) == path) {
        return true;
      }
    }
  }
  return false;
}

void VbascanTest::MakeFifo(const std::string& relativePath) const {
  const std::filesystem::path fifo = Folder() / relativePath;
  std::filesystem::create_directories(fifo.parent_path());
  if (::mkfifo(fifo.c_str(), 0666) != 0) {
    throw std::runtime_error("cannot make the pipe " + fifo.string());
  }
}

void VbascanTest::MakeSkippedEntry(const std::string& relativePath) const {
  MakeFifo(relativePath);
}

void VbascanTest::MarkHidden(const std::string& relativePath) const {
  if (std::filesystem::path(relativePath).filename().string().front() != '.') {
    throw std::logic_error("a hidden name starts with a dot: " + relativePath);
  }
}
