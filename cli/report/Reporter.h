// Prints the results of a run in the chosen output mode, keeps its totals, and shows the
// progress line and the summary on standard error.
#pragma once

#include <chrono>
#include <string>

#include "cli/options/ScanOptions.h"
#include "cli/report/JsonRecords.h"
#include "cli/report/OutputStream.h"
#include "cli/run/MeteredSource.h"
#include "cli/run/ResultSink.h"
#include "cli/run/RunTotals.h"
#include "cli/run/ScanState.h"

class Reporter : public ResultSink {
 public:
  using Clock = std::chrono::steady_clock;

  // `meter` gives the bytes read so far, files unfinished included, for the progress line.
  Reporter(const ScanOptions& options, OutputStream& output, OutputStream& errors,
           const ReadMeter& meter);

  bool Accept(FileResult&& result) override;
  void Tick(bool idle) override;
  // Tells that --ext/--glob took no file of the walks (`message`, one line), which counts as a
  // failure. Call before Finish.
  void NoneSelected(const std::string& message);
  // With --state: every result is recorded in `state` as it is accepted.
  void KeepStateIn(ScanState& state) { state_ = &state; }
  // Tells of a problem of the run outside any file (`message`, one line); a `failure` counts as
  // one in the exit status. Call before Finish.
  void Notice(const std::string& message, bool failure);
  // Erases the progress line, prints the summary and flushes. Call once, after the last result.
  void Finish();

  [[nodiscard]] const RunTotals& Totals() const { return totals_; }

 private:
  void PrintResult(const FileResult& result);
  void PrintError(const FileResult& result);
  void PrintPath(const FileResult& result);
  // Writes a line to standard error, after the results so far, without the progress line in it.
  void PutErrorLine(const std::string& line);
  void EraseProgress();
  [[nodiscard]] double Elapsed() const;

  OutputMode mode_;
  Inspection inspection_;
  bool nulAfterPath_;
  bool summary_;
  bool summaryRecord_;
  RecordKeys recordKeys_;
  OutputStream& output_;
  OutputStream& errors_;
  const ReadMeter& meter_;
  RunTotals totals_;
  ScanState* state_ = nullptr;
  Clock::time_point started_ = Clock::now();
  bool progressAllowed_;  // standard error is a terminal, and output is wanted at all
  bool progressShown_ = false;
  Clock::time_point progressDrawn_{};
};
