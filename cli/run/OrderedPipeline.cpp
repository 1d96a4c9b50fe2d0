// The pipeline's workers and delivery, and the submitting thread standing in for refused ones.
#include "cli/run/OrderedPipeline.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t JobsWaitingPerWorker = 256;
constexpr std::size_t SmallestWindow = 256;
constexpr std::size_t SubmitBatch = 256;
constexpr std::uint64_t ClaimedAtOnce = 64;
// The delivery is woken for this many results at a time, or when a result has waited this long.
constexpr std::size_t DeliveryBatch = 64;
constexpr auto DeliveryDelay = std::chrono::milliseconds(20);
constexpr auto TickInterval = std::chrono::milliseconds(100);
// After a stop at the first macros, a scan ends at its next read; one that has not ended within
// this waits in an open or a read that may never return (a pipe without a writer).
constexpr auto StoppedScanGrace = std::chrono::milliseconds(200);

// The bytes that a result holds beyond its fixed size, for the budget of waiting results: its
// project's text, the sources and the findings above all.
std::size_t HeldBytes(const std::optional<FileResult>& result) {
  if (!result || !result->project) {
    return 0;
  }
  const vba::Project& project = result->project->project;
  std::size_t bytes = project.name.size() + project.problem.value_or("").size();
  for (const vba::Module& module : project.modules) {
    bytes += sizeof(vba::Module) + module.name.size() + module.stream.size() + module.source.size();
    for (const std::string& procedure : module.autoRun) {
      bytes += sizeof(std::string) + procedure.size();
    }
    // As many as the source's statements, each with its text: as much as the source at worst.
    for (const vba::Finding& finding : module.findings) {
      bytes += sizeof(vba::Finding) + finding.procedure.size() + finding.text.size() +
               finding.what.size();
    }
  }
  for (const vba::Reach& reach : project.reaches) {
    bytes += sizeof(vba::Reach) + reach.procedure.size() + reach.module.size() + reach.what.size() +
             reach.through.size() + reach.throughModule.size();
  }
  return bytes;
}

}  // namespace

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

OrderedPipeline::Scanners::Scanners(unsigned stripes)
    : alone(MarkerScanner::DefaultBlockSize, 1),
      striped(MarkerScanner::DefaultBlockSize, stripes) {}

OrderedPipeline::OrderedPipeline(unsigned workers, unsigned stripes, ResultSink& sink,
                                 ReadMeter& meter, bool stopAtFirstMacros,
                                 ThreadStarter startThread)
    : sink_(sink),
      meter_(meter),
      startThread_(std::move(startThread)),
      workerCount_(workers),
      stripes_(stripes),
      stopAtFirstMacros_(stopAtFirstMacros),
      window_(std::max(SmallestWindow, workers * JobsWaitingPerWorker)),
      submitterScanners_(stripes) {
  batch_.reserve(SubmitBatch);
  workers_.reserve(workers);  // so that a thread once started always finds its place
  try {
    delivery_ = startThread_([this] { RunDelivery(); });
  } catch (const std::system_error&) {
    // No thread to be had: the submitting thread delivers the results itself.
  } catch (const std::bad_alloc&) {
    // Nor memory for one.
  }
}

OrderedPipeline::~OrderedPipeline() {
  if (!finished_) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    try {
      Finish();
    } catch (...) {
      // Already unwinding: the failure of a thread cannot be reported here.
    }
  }
}

bool OrderedPipeline::Submit(ScanJob&& job) {
  batch_.push_back(std::move(job));
  return batch_.size() < SubmitBatch || Flush();
}

bool OrderedPipeline::Flush() {
  std::unique_lock lock(mutex_);
  std::size_t queued = 0;
  while (queued < batch_.size()) {
    if (delivery_.joinable()) {
      spaceFree_.wait(lock, [this] { return stopping_ || slots_.size() < window_; });
    } else {
      while (!stopping_ && slots_.size() >= window_) {
        DeliverReady(lock, true);  // the results that would make room are ours to deliver
      }
    }
    if (stopping_) {
      batch_.clear();
      return false;
    }
    std::size_t added = 0;
    for (; queued < batch_.size() && slots_.size() < window_; ++queued, ++added) {
      slots_.push_back(Slot{std::move(batch_[queued]), std::nullopt, false});
    }
    // Wake only as many idle workers as there are new jobs, and start workers only while jobs
    // outnumber them, so that a run over one file starts one.
    for (std::size_t woken = 0; woken < std::min(added, idleWorkers_); ++woken) {
      workQueued_.notify_one();
    }
    StartWorkers(added - std::min(added, idleWorkers_));
    if (workers_.empty()) {
      RunQueuedHere(lock);
    }
    if (!delivery_.joinable()) {
      DeliverReady(lock, false);
    }
  }
  batch_.clear();
  return !stopping_;
}

void OrderedPipeline::StartWorkers(std::size_t wanted) {
  for (; wanted > 0 && workers_.size() < workerCount_; --wanted) {
    try {
      workers_.push_back(startThread_([this] { RunWorker(); }));
      ++workersRunning_;
    } catch (const std::system_error&) {
      workerCount_ = workers_.size();  // the system gives no more: go on with those there are
      return;
    } catch (const std::bad_alloc&) {
      workerCount_ = workers_.size();
      return;
    }
  }
}

void OrderedPipeline::Finish() {
  Flush();
  {
    std::unique_lock lock(mutex_);
    inputEnded_ = true;
    workQueued_.notify_all();
    resultReady_.notify_all();
    if (!delivery_.joinable()) {
      while (!DeliverReady(lock, true)) {
      }
    }
  }
  if (delivery_.joinable()) {
    delivery_.join();
  }
  {
    std::unique_lock lock(mutex_);
    if (answerFound_) {
      leftScansRunning_ =
          !workerEnded_.wait_for(lock, StoppedScanGrace, [this] { return workersRunning_ == 0; });
    }
  }
  for (std::thread& worker : workers_) {
    if (leftScansRunning_) {
      worker.detach();
    } else {
      worker.join();
    }
  }
  finished_ = true;
  if (failure_) {
    std::rethrow_exception(failure_);
  }
}

void OrderedPipeline::RunWorker() {
  // Says on every way out that this worker has ended, so that Finish knows it can be joined.
  struct EndNotice {
    explicit EndNotice(OrderedPipeline& owner) : pipeline(owner) {}
    EndNotice(const EndNotice&) = delete;
    EndNotice& operator=(const EndNotice&) = delete;
    ~EndNotice() {
      const std::lock_guard lock(pipeline.mutex_);
      --pipeline.workersRunning_;
      pipeline.workerEnded_.notify_all();
    }
    OrderedPipeline& pipeline;
  } const endNotice{*this};
  try {
    // A large file is read in stripes only while no other job waits: with work queued, the
    // other workers keep the disks and cores busy already.
    Scanners scanners(stripes_);
    std::vector<ScanJob> jobs;
    // Results not yet stored, from sequence number firstUnstored on; none for a job left undone.
    std::vector<std::optional<FileResult>> results;
    std::uint64_t firstClaimed = 0;
    std::uint64_t firstUnstored = 0;
    bool othersWaiting = false;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // Store the last results and take the next jobs under one lock.
        if (!results.empty()) {
          StoreResults(firstUnstored, results);
          results.clear();
        }
        ++idleWorkers_;
        workQueued_.wait(lock, [this] {
          return stopping_ || inputEnded_ || nextToClaim_ < firstSequence_ + slots_.size();
        });
        --idleWorkers_;
        const std::uint64_t queued = firstSequence_ + slots_.size() - nextToClaim_;
        if (stopping_ || queued == 0) {
          resultReady_.notify_one();
          return;  // nothing more to start
        }
        // Several small jobs at a time when many wait, so that the lock is seldom taken.
        const std::uint64_t claim =
            std::clamp<std::uint64_t>(queued / (2 * workerCount_ + 1), 1, ClaimedAtOnce);
        firstClaimed = nextToClaim_;
        firstUnstored = firstClaimed;
        nextToClaim_ += claim;
        for (std::uint64_t sequence = firstClaimed; sequence < nextToClaim_; ++sequence) {
          jobs.push_back(std::move(slots_[sequence - firstSequence_].job));
        }
        othersWaiting = nextToClaim_ < firstSequence_ + slots_.size();
      }
      bool stopHere = false;
      for (std::size_t index = 0; index < jobs.size(); ++index) {
        if (stopHere || meter_.StopRequested()) {
          results.emplace_back(std::nullopt);  // not started once the run stops
          continue;
        }
        const bool lastOfAll = index + 1 == jobs.size() && !othersWaiting;
        std::optional<FileResult> result =
            RunJob(std::move(jobs[index]), lastOfAll ? scanners.striped : scanners.alone, meter_);
        if (const std::size_t held = HeldBytes(result); held > 0) {
          // The results before it go first, so that the oldest can be delivered meanwhile.
          std::unique_lock lock(mutex_);
          StoreResults(firstUnstored, results);
          firstUnstored += results.size();
          results.clear();
          WaitForRoom(lock, firstClaimed + index, held, false);
        }
        stopHere = stopAtFirstMacros_ && result && result->verdict == Verdict::Macros;
        results.push_back(std::move(result));
      }
      jobs.clear();
    }
  } catch (...) {
    Stop(std::current_exception());
  }
}

void OrderedPipeline::RunQueuedHere(std::unique_lock<std::mutex>& lock) {
  while (!stopping_ && nextToClaim_ < firstSequence_ + slots_.size()) {
    const std::uint64_t sequence = nextToClaim_++;
    ScanJob job = std::move(slots_[sequence - firstSequence_].job);
    MarkerScanner& scanner = nextToClaim_ == firstSequence_ + slots_.size()
                                 ? submitterScanners_.striped
                                 : submitterScanners_.alone;
    std::vector<std::optional<FileResult>> results;
    std::exception_ptr failure;
    lock.unlock();
    try {
      results.emplace_back(RunJob(std::move(job), scanner, meter_));
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
      StopLocked(failure);
      return;
    }
    WaitForRoom(lock, sequence, HeldBytes(results.back()), true);
    StoreResults(sequence, results);
  }
}

void OrderedPipeline::WaitForRoom(std::unique_lock<std::mutex>& lock, std::uint64_t sequence,
                                  std::size_t bytes, bool onSubmitter) {
  if (bytes == 0) {
    return;
  }
  const auto room = [this, sequence, bytes] {
    return stopping_ || sequence <= firstSequence_ || heldBytes_ + bytes <= WaitingResultsBytes;
  };
  if (onSubmitter && !delivery_.joinable()) {
    while (!room()) {
      DeliverReady(lock, true);  // the results that would make room are ours to deliver
    }
  } else {
    roomFree_.wait(lock, room);
  }
  heldBytes_ += bytes;
}

void OrderedPipeline::StoreResults(std::uint64_t fromSequence,
                                   std::vector<std::optional<FileResult>>& results) {
  if (results.empty()) {
    return;
  }
  if (fromSequence < firstSequence_) {
    // Given up when the run had its answer.
    for (const std::optional<FileResult>& result : results) {
      heldBytes_ -= HeldBytes(result);
    }
    roomFree_.notify_all();
    return;
  }
  bool macros = false;
  for (std::size_t index = 0; index < results.size(); ++index) {
    Slot& slot = slots_[fromSequence + index - firstSequence_];
    macros = macros || (results[index] && results[index]->verdict == Verdict::Macros);
    slot.result = std::move(results[index]);
    slot.done = true;
  }
  resultsWaiting_ += results.size();
  if (stopAtFirstMacros_ && macros) {
    answerFound_ = true;
    stopping_ = true;
    meter_.RequestStop();
    spaceFree_.notify_all();
    workQueued_.notify_all();
  }
  if (DeliveryWanted(fromSequence, results.size())) {
    resultReady_.notify_one();
  }
}

bool OrderedPipeline::DeliveryWanted(std::uint64_t storedSequence, std::size_t stored) const {
  if (resultsWaiting_ % DeliveryBatch < stored || stopping_) {
    return true;  // another DeliveryBatch results are waiting
  }
  if (storedSequence != firstSequence_) {
    return false;  // the delivery could not take it yet
  }
  const bool nothingQueued = nextToClaim_ == firstSequence_ + slots_.size();
  return nothingQueued || Clock::now() - lastDelivery_ >= DeliveryDelay;
}

void OrderedPipeline::RunDelivery() {
  try {
    std::unique_lock lock(mutex_);
    while (!DeliverReady(lock, true)) {
    }
  } catch (...) {
    Stop(std::current_exception());
  }
}

bool OrderedPipeline::DeliverReady(std::unique_lock<std::mutex>& lock, bool wait) {
  if (wait && (slots_.empty() || !slots_.front().done)) {
    resultReady_.wait_for(lock, TickInterval, [this] {
      return (!slots_.empty() && slots_.front().done) || DeliveryDone();
    });
  }
  std::size_t taken = 0;
  std::size_t delivered = 0;  // HeldBytes of what is taken: counted until the sink has it
  // Once the run has its answer, a scan still running is not waited for: it may never end.
  while (!slots_.empty() && (slots_.front().done || answerFound_)) {
    if (slots_.front().done) {
      ++taken;
    }
    if (slots_.front().result) {
      delivered += HeldBytes(slots_.front().result);
      ready_.push_back(std::move(*slots_.front().result));
    }
    slots_.pop_front();
    ++firstSequence_;
  }
  resultsWaiting_ -= taken;
  if (taken > 0) {
    lastDelivery_ = Clock::now();
    spaceFree_.notify_all();
    roomFree_.notify_all();
  }
  const bool done = taken == 0 && DeliveryDone();
  lock.unlock();
  std::exception_ptr failure;
  try {
    for (FileResult& result : ready_) {
      if (delivering_ && !sink_.Accept(std::move(result))) {
        delivering_ = false;
      }
    }
    // Called without waiting, from the submitting thread, which may now wait long for the next
    // path: the output buffered so far goes out.
    sink_.Tick(ready_.empty() || !wait);
  } catch (...) {
    failure = std::current_exception();
    delivering_ = false;  // a sink that failed is given nothing more
  }
  ready_.clear();
  lock.lock();
  if (delivered > 0) {
    heldBytes_ -= delivered;
    roomFree_.notify_all();
  }
  if (failure || !delivering_) {
    StopLocked(failure);  // a failed sink, or no one reads the output any more
  }
  return done || failure != nullptr;
}

bool OrderedPipeline::DeliveryDone() const {
  if (failure_) {
    return true;  // a job taken by the failed thread would never be ready
  }
  if (slots_.empty()) {
    return inputEnded_ || stopping_;
  }
  // When stopping, the oldest job never started, and no later one did.
  return stopping_ && nextToClaim_ <= firstSequence_;
}

void OrderedPipeline::Stop(const std::exception_ptr& failure) {
  const std::lock_guard lock(mutex_);
  StopLocked(failure);
}

void OrderedPipeline::StopLocked(const std::exception_ptr& failure) {
  if (failure && !failure_) {
    failure_ = failure;
  }
  stopping_ = true;
  meter_.RequestStop();
  spaceFree_.notify_all();
  workQueued_.notify_all();
  resultReady_.notify_all();
  roomFree_.notify_all();
}
