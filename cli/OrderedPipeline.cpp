#include "cli/OrderedPipeline.h"

#include <algorithm>
#include <utility>

#include "scan/ScanDrawing.h"

namespace {

constexpr std::size_t JobsWaitingPerWorker = 64;
constexpr std::size_t SmallestWindow = 256;
constexpr std::size_t SubmitBatch = 32;
// The delivery is woken for this many results at a time, or when a result has waited this long.
constexpr std::size_t DeliveryBatch = 64;
constexpr auto DeliveryDelay = std::chrono::milliseconds(20);
constexpr auto TickInterval = std::chrono::milliseconds(100);

}  // namespace

OrderedPipeline::OrderedPipeline(unsigned workers, unsigned stripes, ResultSink& sink,
                                 bool stopAtFirstMacros)
    : sink_(sink),
      stripes_(stripes),
      stopAtFirstMacros_(stopAtFirstMacros),
      window_(std::max(SmallestWindow, workers * JobsWaitingPerWorker)) {
  batch_.reserve(SubmitBatch);
  delivery_ = std::thread([this] { RunDelivery(); });
  for (unsigned index = 0; index < workers; ++index) {
    workers_.emplace_back([this] { RunWorker(); });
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
    spaceFree_.wait(lock, [this] { return stopping_ || slots_.size() < window_; });
    if (stopping_) {
      batch_.clear();
      return false;
    }
    for (; queued < batch_.size() && slots_.size() < window_; ++queued) {
      slots_.push_back(Slot{std::move(batch_[queued]), std::nullopt});
    }
    workQueued_.notify_all();
  }
  batch_.clear();
  return !stopping_;
}

void OrderedPipeline::Finish() {
  Flush();
  {
    const std::lock_guard lock(mutex_);
    inputEnded_ = true;
  }
  workQueued_.notify_all();
  resultReady_.notify_all();
  delivery_.join();
  for (std::thread& worker : workers_) {
    worker.join();
  }
  finished_ = true;
  if (failure_) {
    std::rethrow_exception(failure_);
  }
}

void OrderedPipeline::RunWorker() {
  try {
    // A large file is read in stripes only while no other job waits: with work queued, the
    // other workers keep the disks and cores busy already.
    MarkerScanner alone(MarkerScanner::DefaultBlockSize, 1);
    MarkerScanner striped(MarkerScanner::DefaultBlockSize, stripes_);
    std::optional<FileResult> result;
    std::uint64_t sequence = 0;
    for (;;) {
      ScanJob job;
      bool othersWaiting = false;
      {
        std::unique_lock lock(mutex_);
        // Store the last result and take the next job under one lock.
        if (result) {
          if (stopAtFirstMacros_ && result->verdict == Verdict::Macros) {
            stopping_ = true;
            spaceFree_.notify_all();
            workQueued_.notify_all();
          }
          slots_[sequence - firstSequence_].result = std::exchange(result, std::nullopt);
          ++resultsWaiting_;
          if (DeliveryWanted(sequence)) {
            resultReady_.notify_one();
          }
        }
        workQueued_.wait(lock, [this] {
          return stopping_ || inputEnded_ || nextToClaim_ < firstSequence_ + slots_.size();
        });
        if (stopping_ || nextToClaim_ == firstSequence_ + slots_.size()) {
          resultReady_.notify_one();
          return;  // nothing more to start
        }
        sequence = nextToClaim_++;
        job = std::move(slots_[sequence - firstSequence_].job);
        othersWaiting = nextToClaim_ < firstSequence_ + slots_.size();
      }
      result = RunJob(std::move(job), othersWaiting ? alone : striped);
    }
  } catch (...) {
    Stop(std::current_exception());
  }
}

bool OrderedPipeline::DeliveryWanted(std::uint64_t storedSequence) const {
  if (resultsWaiting_ % DeliveryBatch == 0 || stopping_) {
    return true;
  }
  if (storedSequence != firstSequence_) {
    return false;  // the delivery could not take it yet
  }
  const bool nothingQueued = nextToClaim_ == firstSequence_ + slots_.size();
  return nothingQueued || Clock::now() - lastDelivery_ >= DeliveryDelay;
}

void OrderedPipeline::RunDelivery() {
  try {
    std::vector<FileResult> ready;
    for (;;) {
      bool done = false;
      {
        std::unique_lock lock(mutex_);
        if (slots_.empty() || !slots_.front().result) {
          resultReady_.wait_for(lock, TickInterval, [this] {
            return (!slots_.empty() && slots_.front().result) || DeliveryDone();
          });
        }
        while (!slots_.empty() && slots_.front().result) {
          ready.push_back(std::move(*slots_.front().result));
          slots_.pop_front();
          ++firstSequence_;
        }
        resultsWaiting_ -= ready.size();
        if (!ready.empty()) {
          lastDelivery_ = Clock::now();
          spaceFree_.notify_all();
        }
        done = ready.empty() && DeliveryDone();
      }
      for (FileResult& result : ready) {
        if (delivering_ && !sink_.Accept(std::move(result))) {
          delivering_ = false;
          Stop(nullptr);
        }
      }
      sink_.Tick(ready.empty());
      ready.clear();
      if (done) {
        return;
      }
    }
  } catch (...) {
    Stop(std::current_exception());
  }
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
  if (failure && !failure_) {
    failure_ = failure;
  }
  stopping_ = true;
  spaceFree_.notify_all();
  workQueued_.notify_all();
  resultReady_.notify_all();
}
