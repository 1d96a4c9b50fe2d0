// Scans jobs on several threads at once and hands the results to a sink in the order the jobs
// came in. At most a fixed number of jobs wait or run at a time, so memory stays bounded however
// many files a run has. Jobs and results move in small batches, so that the threads seldom wait
// for one another on small files.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/ResultSink.h"
#include "cli/ScanJob.h"

class OrderedPipeline {
 public:
  // `stripes`: how many threads a worker may use to read one large file while no other job
  // waits.
  // `stopAtFirstMacros`: once a file with macros is found, no further job is started.
  OrderedPipeline(unsigned workers, unsigned stripes, ResultSink& sink, bool stopAtFirstMacros);
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;
  ~OrderedPipeline();

  // Queues a job; it may wait in a batch until Flush or until the batch is full. Waits while the
  // window is full. Returns false once the run is ending.
  bool Submit(ScanJob&& job);
  // Hands the batch on to the workers now (before something that may take long, such as reading
  // the next path from a pipe). Returns false once the run is ending.
  bool Flush();
  // Waits until every job started has been handed to the sink, then stops the threads. Raises
  // what a thread raised beyond a scan failure (such as std::bad_alloc).
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  struct Slot {
    ScanJob job;
    std::optional<FileResult> result;  // none for a job left undone when the run stopped
    bool done = false;
  };

  void RunWorker();
  void RunDelivery();
  // Puts the results of jobs claimed together into their slots. Needs mutex_.
  void StoreResults(std::uint64_t fromSequence, std::vector<std::optional<FileResult>>& results);
  // Whether results just stored from `storedSequence` on should wake the delivery. Needs mutex_.
  [[nodiscard]] bool DeliveryWanted(std::uint64_t storedSequence, std::size_t stored) const;
  // Whether the delivery has nothing more to wait for. Needs mutex_.
  [[nodiscard]] bool DeliveryDone() const;
  void Stop(const std::exception_ptr& failure);

  ResultSink& sink_;
  std::uint64_t workerCount_;
  unsigned stripes_;
  bool stopAtFirstMacros_;
  std::size_t window_;
  std::vector<ScanJob> batch_;  // submitted but not yet queued; the submitting thread's own

  std::mutex mutex_;
  std::condition_variable spaceFree_;    // Flush waits for room
  std::condition_variable workQueued_;   // workers wait for jobs
  std::condition_variable resultReady_;  // delivery waits for the oldest result
  std::deque<Slot> slots_;               // jobs from sequence number firstSequence_ on
  std::uint64_t firstSequence_ = 0;      // of slots_.front()
  std::uint64_t nextToClaim_ = 0;        // jobs before it have been taken by a worker
  std::size_t resultsWaiting_ = 0;       // results stored and not yet taken by the delivery
  std::size_t idleWorkers_ = 0;          // workers waiting for a job
  Clock::time_point lastDelivery_ = Clock::now();
  bool inputEnded_ = false;  // Finish was called: no more jobs will come
  bool stopping_ = false;    // start no further job; deliver what was started
  std::exception_ptr failure_;

  bool delivering_ = true;  // the sink still takes results; the delivery thread's own
  std::vector<std::thread> workers_;
  std::thread delivery_;
  bool finished_ = false;
};
