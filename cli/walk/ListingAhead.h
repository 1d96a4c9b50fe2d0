// Opens and lists folders ahead of the walk on a thread of its own, so that the walk's thread
// spends its time handing files to the workers. The walk takes each listing at the place where it
// would have made it, so what it reports and in which order stays the same.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scan/EInOutError.h"
#include "scan/os/Folder.h"

// What opening an entry as a folder and listing it gave: the folder with its entries sorted by
// name, or what was found there instead, or the failure.
struct FolderListing {
  os::Opened<os::Folder> opened;
  std::vector<os::FolderEntry> entries;
  std::optional<EInOutError> failure;
};

// Opens the entry `name` of `parent` as a folder and lists it, on the calling thread.
FolderListing ListEntry(const os::Folder& parent, const std::string& name, os::Links links);
// Lists an open folder; a failure is kept in the result, memory running out too.
FolderListing ListOpened(std::unique_ptr<os::Folder> folder);

class ListingAhead {
 public:
  using Ticket = std::future<FolderListing>;

  // At most `limit` listings are asked for and not yet taken, each holding its folder open.
  explicit ListingAhead(std::size_t limit);
  ListingAhead(const ListingAhead&) = delete;
  ListingAhead& operator=(const ListingAhead&) = delete;
  // Drops the listings not yet begun and waits for the one in progress.
  ~ListingAhead();

  // Queues the listing of `name` in `parent`; none when the limit is reached or no thread could
  // be started, and the walk lists the folder itself when it comes to it.
  std::optional<Ticket> Ask(std::shared_ptr<const os::Folder> parent, std::string name,
                            os::Links links);
  // Waits for a listing asked for; memory running out is a failure in it. Raises what the listing
  // thread raised beyond that and an EInOutError.
  FolderListing Take(Ticket& ticket);
  // Drops every listing asked for and not taken (a walk that stopped early).
  void Forget();
  // How many listings were asked for and not yet taken: as many folders may be open for them.
  [[nodiscard]] std::size_t Outstanding() const { return asked_; }

 private:
  struct Task {
    std::shared_ptr<const os::Folder> parent;
    std::string name;
    os::Links links;
    std::promise<FolderListing> promise;
  };

  void Run();

  std::size_t limit_;
  std::size_t asked_ = 0;  // asked for and not yet taken; the walk's thread's own
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> tasks_;
  bool ending_ = false;
  std::thread thread_;
};
