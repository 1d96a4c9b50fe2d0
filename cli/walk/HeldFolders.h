// Counts the folders a run holds open against the number it may hold, so that the jobs waiting in
// the window, the walk's branch and the listings made ahead stay within the system's limit of
// open files.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "scan/os/Folder.h"

class HeldFolders {
 public:
  // `limit`: how many folders may be open at once.
  explicit HeldFolders(std::size_t limit);

  // Shares an open folder; it counts as held until its last owner lets it go.
  std::shared_ptr<const os::Folder> Hold(std::unique_ptr<os::Folder> folder);
  [[nodiscard]] std::size_t Count() const;
  [[nodiscard]] std::size_t Limit() const { return limit_; }
  // Waits until fewer than `count` folders are held, or until `timeout` has passed.
  void WaitForFewer(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Tally;

  std::size_t limit_;
  std::shared_ptr<Tally> tally_;  // shared with the folders held, which may outlive this object
};
