// The receiving end of the scanning threads: results one at a time, in order, on one thread.
#pragma once

#include "cli/report/FileResult.h"

class ResultSink {
 public:
  ResultSink() = default;
  ResultSink(const ResultSink&) = delete;
  ResultSink& operator=(const ResultSink&) = delete;
  virtual ~ResultSink() = default;

  // Takes the next result; returns false to end the run (no one reads the output any more).
  virtual bool Accept(FileResult&& result) = 0;
  // Called between results and about ten times a second while waiting; `idle` when no result is
  // ready, so that buffered output can go out.
  virtual void Tick(bool idle) = 0;
};
