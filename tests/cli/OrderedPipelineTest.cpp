// The pipeline of vbascan on its own: results reach the sink whole and in the order the jobs came
// in, on one thread, with any number of threads the system grants, however the run stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/run/MeteredSource.h"
#include "cli/run/OrderedPipeline.h"
#include "cli/run/ResultSink.h"
#include "cli/run/ScanJob.h"
#include "tests/scan/MarkerFixtures.h"
#include "tests/support/TempFolder.h"

namespace {

// More jobs than the window of four workers holds, so that the submitting thread waits for room;
// the runs that stop early stop long before the last job.
constexpr std::size_t JobCount = 2000;
constexpr std::size_t FirstMacros = 200;
constexpr std::size_t SinkEndsAt = 300;
constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

struct ExpectedResult {
  std::string path;
  Verdict verdict;
};

// The files of every run, made once: mostly small clean files, some larger ones that keep a
// worker busy while others finish later jobs, files with macros, paths that do not exist and
// results settled before any scan.
class Files {
 public:
  Files() {
    const Bytes small = Concat({Ascii("AC1027"), Bytes(100, 0x20)});
    const Bytes large(std::size_t{256} << 10U, 0x20);
    const Bytes macros = Concat({Ascii("AC1027"), Bytes(50, 0x20), MarkerBytes()});
    for (std::size_t index = 0; index < JobCount; ++index) {
      const std::string name = "file-" + std::to_string(index) + ".dwg";
      if (index % 10 == 7) {
        expected_.push_back({"skipped-" + std::to_string(index), Verdict::Skipped});
      } else if (index % 10 == 3) {
        expected_.push_back({(folder_.Path() / ("missing-" + name)).string(), Verdict::Error});
      } else if (index == FirstMacros || index % 500 == 450) {
        expected_.push_back({folder_.Write(name, macros).string(), Verdict::Macros});
      } else {
        const Bytes& bytes = index % 100 == 50 ? large : small;
        expected_.push_back({folder_.Write(name, bytes).string(), Verdict::Clean});
      }
    }
  }

  [[nodiscard]] const std::vector<ExpectedResult>& Expected() const { return expected_; }

  [[nodiscard]] ScanJob Job(std::size_t index) const {
    ScanJob job;
    job.result.path = expected_[index].path;
    if (expected_[index].verdict == Verdict::Skipped) {
      job.kind = JobKind::Settled;
      job.result.verdict = Verdict::Skipped;
      job.result.message = "not a regular file";
    }
    return job;
  }

 private:
  TempFolder folder_;
  std::vector<ExpectedResult> expected_;
};

class SinkFailure : public std::runtime_error {
 public:
  SinkFailure() : std::runtime_error("the sink failed") {}
};

enum class RunEnd { AfterTheLastJob, AtTheFirstMacros, WhenOutputCloses, WhenTheSinkFails };

// Keeps what it is given, and says which threads called it and whether it was called after it
// ended the run.
class RecordingSink : public ResultSink {
 public:
  explicit RecordingSink(RunEnd end) : end_(end) {}

  bool Accept(FileResult&& result) override {
    const std::lock_guard lock(mutex_);
    threads_.insert(std::this_thread::get_id());
    calledAfterEnd_ = calledAfterEnd_ || ended_;
    results_.push_back(std::move(result));
    if (results_.size() == SinkEndsAt && end_ == RunEnd::WhenOutputCloses) {
      ended_ = true;
      return false;
    }
    if (results_.size() == SinkEndsAt && end_ == RunEnd::WhenTheSinkFails) {
      ended_ = true;
      throw SinkFailure();
    }
    return true;
  }

  void Tick(bool /*idle*/) override {
    const std::lock_guard lock(mutex_);
    threads_.insert(std::this_thread::get_id());
  }

  [[nodiscard]] const std::vector<FileResult>& Results() const { return results_; }
  [[nodiscard]] const std::set<std::thread::id>& Threads() const { return threads_; }
  [[nodiscard]] bool CalledAfterEnd() const { return calledAfterEnd_; }

 private:
  RunEnd end_;
  std::mutex mutex_;  // only to see calls from two threads at once, which must not happen
  std::vector<FileResult> results_;
  std::set<std::thread::id> threads_;
  bool ended_ = false;
  bool calledAfterEnd_ = false;
};

// Refuses the first `refused` threads as a system out of threads does, then starts `granted`
// threads, then refuses every further one.
ThreadStarter Granting(std::size_t refused, std::size_t granted) {
  return [refused, granted](std::function<void()> body) mutable {
    if (refused > 0 || granted == 0) {
      refused -= refused > 0 ? 1 : 0;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    --granted;
    return StartThread(std::move(body));
  };
}

// The delivery thread is asked for first, then the workers, one by one.
struct Threads {
  const char* name;
  unsigned workers;  // asked for
  std::size_t refused;
  std::size_t granted;
  bool submitterScans;  // no worker starts
};

const Threads ThreadCases[] = {
    {"NoThreadAtAll", 4, 0, 0, true},  // the submitting thread scans and delivers
    {"NoWorker", 4, 0, 1, true},       // the delivery thread, and the submitter scans
    {"WorkersWithoutDelivery", 4, 1, Unlimited, false},  // the submitter delivers
    {"OneWorker", 1, 0, Unlimited, false},
    {"TwoOfFourWorkers", 4, 0, 3, false},  // the system refuses the third worker
    {"FourWorkers", 4, 0, Unlimited, false},
};

const char* NameOf(RunEnd end) {
  switch (end) {
    case RunEnd::AfterTheLastJob:
      return "AfterTheLastJob";
    case RunEnd::AtTheFirstMacros:
      return "AtTheFirstMacros";
    case RunEnd::WhenOutputCloses:
      return "WhenOutputCloses";
    case RunEnd::WhenTheSinkFails:
      return "WhenTheSinkFails";
  }
  return "";
}

void PrintTo(const Threads& threads, std::ostream* out) { *out << threads.name; }
void PrintTo(RunEnd end, std::ostream* out) { *out << NameOf(end); }

const RunEnd RunEnds[] = {RunEnd::AfterTheLastJob, RunEnd::AtTheFirstMacros,
                          RunEnd::WhenOutputCloses, RunEnd::WhenTheSinkFails};

class OrderedPipelineTest : public testing::TestWithParam<std::tuple<Threads, RunEnd>> {
 protected:
  static void SetUpTestSuite() { files_ = std::make_unique<Files>(); }
  static void TearDownTestSuite() { files_.reset(); }

  static std::unique_ptr<Files> files_;
};

std::unique_ptr<Files> OrderedPipelineTest::files_;

TEST_P(OrderedPipelineTest, DeliversEveryResultInOrderOnOneThreadUntilTheRunEnds) {
  const auto& [threads, end] = GetParam();
  const std::vector<ExpectedResult>& expected = files_->Expected();
  RecordingSink sink(end);
  ReadMeter meter;
  std::exception_ptr failure;
  {
    OrderedPipeline pipeline(threads.workers, 1, sink, meter, end == RunEnd::AtTheFirstMacros,
                             Granting(threads.refused, threads.granted));
    // As vbascan does, no more jobs once the pipeline says the run is ending.
    for (std::size_t index = 0; index < JobCount && pipeline.Submit(files_->Job(index)); ++index) {
    }
    try {
      pipeline.Finish();
    } catch (...) {
      failure = std::current_exception();
    }
  }

  // In the order of the jobs, each at most once, each with its verdict.
  const std::vector<FileResult>& results = sink.Results();
  std::vector<std::size_t> positions;
  std::map<std::string, std::size_t> positionOf;
  for (std::size_t index = 0; index < expected.size(); ++index) {
    positionOf[expected[index].path] = index;
  }
  for (const FileResult& result : results) {
    ASSERT_EQ(positionOf.count(result.path), 1U) << result.path;
    const std::size_t position = positionOf[result.path];
    ASSERT_TRUE(positions.empty() || position > positions.back())
        << result.path << " after " << expected[positions.back()].path;
    EXPECT_EQ(result.verdict, expected[position].verdict) << result.path << ": " << result.message;
    positions.push_back(position);
  }
  // One thread hands the results over: the submitting one when the system refuses the delivery.
  EXPECT_EQ(sink.Threads().size(), 1U);
  if (threads.refused > 0 || threads.granted == 0) {
    EXPECT_EQ(sink.Threads().count(std::this_thread::get_id()), 1U);
  }
  EXPECT_FALSE(sink.CalledAfterEnd()) << "the sink was given a result after it ended the run";

  // The jobs from the first on, `count` of them.
  const auto firstJobs = [](std::size_t count) {
    std::vector<std::size_t> jobs(count);
    std::iota(jobs.begin(), jobs.end(), std::size_t{0});
    return jobs;
  };
  switch (end) {
    case RunEnd::AfterTheLastJob:
      EXPECT_EQ(positions, firstJobs(JobCount));
      EXPECT_FALSE(meter.StopRequested());
      break;
    case RunEnd::AtTheFirstMacros:
      // The file with macros found first ends the run, and scans cut short have no result. When
      // the submitting thread scans the jobs one after the other, that is the first in order.
      EXPECT_TRUE(std::ranges::any_of(
          results, [](const FileResult& result) { return result.verdict == Verdict::Macros; }));
      if (threads.submitterScans) {
        EXPECT_EQ(positions, firstJobs(FirstMacros + 1));
      }
      EXPECT_TRUE(meter.StopRequested());
      break;
    case RunEnd::WhenOutputCloses:
    case RunEnd::WhenTheSinkFails:
      EXPECT_EQ(positions, firstJobs(SinkEndsAt));
      EXPECT_TRUE(meter.StopRequested()) << "the scans still running go on";
      break;
  }
  if (end == RunEnd::WhenTheSinkFails) {
    ASSERT_NE(failure, nullptr) << "the sink's failure was not raised";
    EXPECT_THROW(std::rethrow_exception(failure), SinkFailure);
  } else {
    EXPECT_EQ(failure, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(, OrderedPipelineTest,
                         testing::Combine(testing::ValuesIn(ThreadCases),
                                          testing::ValuesIn(RunEnds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  NameOf(std::get<1>(info.param));
                         });

}  // namespace
