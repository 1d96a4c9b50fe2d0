// The thread that opens and lists folders ahead of the walk.
#include "cli/walk/ListingAhead.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "scan/EInOutError.h"
#include "scan/os/SystemCodes.h"

FolderListing ListOpened(std::unique_ptr<os::Folder> folder) {
  FolderListing listing;
  try {
    listing.entries = folder->List();
  } catch (const EInOutError& error) {
    listing.failure = error;
    return listing;
  } catch (const std::bad_alloc&) {
    // A folder too large to hold in memory: an error for it, and the walk goes on.
    listing.failure = EInOutError(os::OutOfMemoryCode());
    return listing;
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const os::FolderEntry& left, const os::FolderEntry& right) {
              return left.name < right.name;
            });
  listing.opened = {std::move(folder), os::EntryKind::Folder};
  return listing;
}

FolderListing ListEntry(const os::Folder& parent, const std::string& name, os::Links links) {
  os::Opened<os::Folder> opened;
  try {
    opened = parent.OpenFolder(name, links);
  } catch (const EInOutError& error) {
    FolderListing failed;
    failed.failure = error;
    return failed;
  }
  if (!opened.handle) {
    FolderListing other;
    other.opened = std::move(opened);
    return other;
  }
  return ListOpened(std::move(opened.handle));
}

ListingAhead::ListingAhead(std::size_t limit) : limit_(limit) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    limit_ = 0;  // no thread to be had: the walk lists every folder itself
  } catch (const std::bad_alloc&) {
    limit_ = 0;
  }
}

ListingAhead::~ListingAhead() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::optional<ListingAhead::Ticket> ListingAhead::Ask(std::shared_ptr<const os::Folder> parent,
                                                      std::string name, os::Links links) {
  if (asked_ >= limit_) {
    return std::nullopt;
  }
  ++asked_;
  Task task{std::move(parent), std::move(name), links, {}};
  Ticket ticket = task.promise.get_future();
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_one();
  return ticket;
}

FolderListing ListingAhead::Take(Ticket& ticket) {
  --asked_;
  try {
    return ticket.get();
  } catch (const std::bad_alloc&) {
    FolderListing failed;  // the listing's result could not be made
    failed.failure = EInOutError(os::OutOfMemoryCode());
    return failed;
  }
}

void ListingAhead::Forget() {
  const std::lock_guard lock(mutex_);
  tasks_.clear();  // the one in progress, if any, is left to end unread
  asked_ = 0;
}

void ListingAhead::Run() {
  // Nothing here may raise outside the try: a task left unanswered would keep the walk waiting.
  for (;;) {
    std::optional<Task> task;  // moved in: a promise made new would allocate
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
      if (ending_) {
        return;
      }
      task.emplace(std::move(tasks_.front()));
      tasks_.pop_front();
    }
    try {
      task->promise.set_value(ListEntry(*task->parent, task->name, task->links));
    } catch (...) {
      task->promise.set_exception(std::current_exception());  // taken by Take
    }
  }
}
