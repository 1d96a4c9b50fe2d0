// Scans jobs on several threads at once and hands the results to a sink in the order the jobs
// came in. At most a fixed number of jobs wait or run at a time, so memory stays bounded however
// many files a run has, and the results that wait for their turn hold at most a fixed number of
// bytes beyond the oldest (see WaitingResultsBytes). Jobs and results move in small batches, so
// that the threads seldom wait for one another on small files. When the system refuses a thread,
// the run goes on with the threads it has: with no worker, the submitting thread scans the jobs
// itself, and with no delivery thread it also hands the results to the sink.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/run/MeteredSource.h"
#include "cli/run/ResultSink.h"
#include "cli/run/ScanJob.h"
#include "scan/ScanDrawing.h"

// Starts a thread that runs `body`; raises std::system_error when the system refuses one, as the
// constructor of std::thread does.
// The most bytes of projects (their sources above all) that results waiting for their turn may
// hold together. A result that would pass it waits, in its worker, until the results before it
// are delivered; the oldest result is never held back. So a run holds at most this, and one
// result for each worker, whatever waits at the head (a pipe without a writer).
inline constexpr std::size_t WaitingResultsBytes = std::size_t{64} << 20U;

using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
std::thread StartThread(std::function<void()> body);

class OrderedPipeline {
 public:
  // `stripes`: how many threads a worker may use to read one large file while no other job
  // waits.
  // `meter` counts the bytes read, and stops the scans still running when the run stops.
  // `stopAtFirstMacros`: once a file with macros is found, no further job is started, the scans
  // still running are stopped, and the results of those not yet done are given up (a scan may
  // wait for ever on a stream).
  // `startThread` starts the delivery thread and the workers.
  OrderedPipeline(unsigned workers, unsigned stripes, ResultSink& sink, ReadMeter& meter,
                  bool stopAtFirstMacros, ThreadStarter startThread = StartThread);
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
  // what a thread raised beyond a scan failure (such as std::bad_alloc). After a stop at the
  // first macros, a worker that does not end soon (waiting in an open or a read) is left behind:
  // then LeftScansRunning() holds.
  void Finish();
  // Whether Finish left workers in scans that would not end. They still use this pipeline and the
  // meter, so neither may be destroyed: the caller ends the process once its output is out.
  [[nodiscard]] bool LeftScansRunning() const { return leftScansRunning_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Slot {
    ScanJob job;
    std::optional<FileResult> result;  // none for a job left undone when the run stopped
    bool done = false;
  };

  // One scanner for a file among others, one that may stripe the last file of all.
  struct Scanners {
    explicit Scanners(unsigned stripes);
    MarkerScanner alone;
    MarkerScanner striped;
  };

  // Starts up to `wanted` more workers; once the system refuses one, no more are tried.
  // Needs mutex_.
  void StartWorkers(std::size_t wanted);
  void RunWorker();
  // Scans, on the submitting thread, every job that no worker has taken. Needs `lock` on mutex_
  // and releases it while scanning.
  void RunQueuedHere(std::unique_lock<std::mutex>& lock);
  void RunDelivery();
  // Hands the results ready in order to the sink, after waiting up to a tick for one if `wait`.
  // Returns whether the delivery has nothing more to wait for. Needs `lock` on mutex_ and
  // releases it while the sink works.
  bool DeliverReady(std::unique_lock<std::mutex>& lock, bool wait);
  // Waits until a result of `bytes` for the job `sequence` fits within WaitingResultsBytes beside
  // the results that wait, or is the oldest, or the run stops; then counts it. On the submitting
  // thread with no delivery thread, delivers meanwhile. Needs `lock` on mutex_.
  void WaitForRoom(std::unique_lock<std::mutex>& lock, std::uint64_t sequence, std::size_t bytes,
                   bool onSubmitter);
  // Puts the results of jobs claimed together into their slots. Needs mutex_.
  void StoreResults(std::uint64_t fromSequence, std::vector<std::optional<FileResult>>& results);
  // Whether results just stored from `storedSequence` on should wake the delivery. Needs mutex_.
  [[nodiscard]] bool DeliveryWanted(std::uint64_t storedSequence, std::size_t stored) const;
  // Whether the delivery has nothing more to wait for. Needs mutex_.
  [[nodiscard]] bool DeliveryDone() const;
  void Stop(const std::exception_ptr& failure);
  // Stop with mutex_ held.
  void StopLocked(const std::exception_ptr& failure);

  ResultSink& sink_;
  ReadMeter& meter_;
  ThreadStarter startThread_;
  std::uint64_t workerCount_;
  unsigned stripes_;
  bool stopAtFirstMacros_;
  std::size_t window_;
  std::vector<ScanJob> batch_;  // submitted but not yet queued; the submitting thread's own
  Scanners submitterScanners_;  // for jobs the submitting thread scans itself

  std::mutex mutex_;
  std::condition_variable spaceFree_;    // Flush waits for room
  std::condition_variable workQueued_;   // workers wait for jobs
  std::condition_variable resultReady_;  // delivery waits for the oldest result
  std::condition_variable roomFree_;     // a result waits for room within WaitingResultsBytes
  std::deque<Slot> slots_;               // jobs from sequence number firstSequence_ on
  std::uint64_t firstSequence_ = 0;      // of slots_.front()
  std::uint64_t nextToClaim_ = 0;        // jobs before it have been taken by a worker
  std::size_t resultsWaiting_ = 0;       // results stored and not yet taken by the delivery
  std::size_t heldBytes_ = 0;            // HeldBytes of the results counted and not yet taken
  std::size_t idleWorkers_ = 0;          // workers waiting for a job
  Clock::time_point lastDelivery_ = Clock::now();
  bool inputEnded_ = false;   // Finish was called: no more jobs will come
  bool stopping_ = false;     // start no further job; deliver what was started
  bool answerFound_ = false;  // stopped at the first macros: results not yet done are given up
  std::size_t workersRunning_ = 0;       // started and not yet returned
  std::condition_variable workerEnded_;  // Finish waits for the workers
  std::exception_ptr failure_;

  bool delivering_ = true;         // the sink still takes results; the delivering thread's own
  std::vector<FileResult> ready_;  // results on their way to the sink; the delivering thread's own
  std::vector<std::thread> workers_;
  std::thread delivery_;  // not joinable when the system refused it: the submitter delivers
  bool finished_ = false;
  bool leftScansRunning_ = false;
};
