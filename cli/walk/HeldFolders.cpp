// The count of open folders, kept by the folders' own owners as they let go.
#include "cli/walk/HeldFolders.h"

#include <condition_variable>
#include <mutex>

struct HeldFolders::Tally {
  mutable std::mutex mutex;
  mutable std::condition_variable closed;
  std::size_t held = 0;
};

HeldFolders::HeldFolders(std::size_t limit) : limit_(limit), tally_(std::make_shared<Tally>()) {}

std::shared_ptr<const os::Folder> HeldFolders::Hold(std::unique_ptr<os::Folder> folder) {
  {
    const std::lock_guard lock(tally_->mutex);
    ++tally_->held;
  }
  // Should the shared pointer fail to be made, the deleter runs at once, and the count is even.
  return {folder.release(), [tally = tally_](const os::Folder* closing) {
            delete closing;
            {
              const std::lock_guard lock(tally->mutex);
              --tally->held;
            }
            tally->closed.notify_all();
          }};
}

std::size_t HeldFolders::Count() const {
  const std::lock_guard lock(tally_->mutex);
  return tally_->held;
}

void HeldFolders::WaitForFewer(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(tally_->mutex);
  tally_->closed.wait_for(lock, timeout, [&] { return tally_->held < count; });
}
