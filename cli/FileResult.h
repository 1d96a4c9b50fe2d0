// What became of one path: its verdict and the figures that go with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/ProjectFinder.h"
#include "scan/DrawingHeader.h"

enum class Verdict { Macros, Clean, Error, Skipped };

// A file's project, read as an optional is read, but held apart: few results have one, and the
// thousands of results and jobs that wait in the pipeline's window, moved from thread to thread,
// stay small (a project held in place tripled what each file costs to move).
class HeldProject {
 public:
  HeldProject() = default;
  HeldProject(const HeldProject& other)
      : held_(other.held_ ? std::make_unique<FoundProject>(*other.held_) : nullptr) {}
  HeldProject(HeldProject&&) noexcept = default;
  HeldProject& operator=(const HeldProject& other) {
    held_ = other.held_ ? std::make_unique<FoundProject>(*other.held_) : nullptr;
    return *this;
  }
  HeldProject& operator=(HeldProject&&) noexcept = default;
  HeldProject& operator=(std::optional<FoundProject>&& found) {
    held_ = found ? std::make_unique<FoundProject>(std::move(*found)) : nullptr;
    return *this;
  }
  ~HeldProject() = default;

  explicit operator bool() const { return held_ != nullptr; }
  const FoundProject& operator*() const { return *held_; }
  FoundProject& operator*() { return *held_; }
  const FoundProject* operator->() const { return held_.get(); }
  FoundProject* operator->() { return held_.get(); }

 private:
  std::unique_ptr<FoundProject> held_;
};

struct FileResult {
  std::string path;
  Verdict verdict = Verdict::Clean;
  // For an error too: the size seen and the bytes read and searched up to the failure.
  std::optional<std::uint64_t> size;  // none for a stream and for a path never opened
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> markerOffset;  // first byte of the marker, when found
  int errorCode = 0;                          // set for Verdict::Error
  std::string message;  // the error's message for Verdict::Error, the reason for Verdict::Skipped
  // With --inspect: the header of a drawing, and for a file with macros its project.
  std::optional<DrawingHeader> drawing;
  HeldProject project;
};

// The word a verdict is printed as: "macros", "clean", "error" or "skipped".
const char* VerdictName(Verdict verdict);
