// What became of one path: its verdict and the figures that go with it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scan/DrawingHeader.h"
#include "scan/os/ByteSource.h"
#include "vba/locate/LocateProject.h"

enum class Verdict { Macros, Clean, Error, Skipped };

// An optional value held apart, read as an optional is read: few results have one, and the
// thousands of results and jobs that wait in the pipeline's window, moved from thread to thread
// under its lock, stay small (held in place, a project and a drawing's header made each file
// dearer to move with default workers).
template <typename Value>
class Held {
 public:
  Held() = default;
  Held(const Held& other) : held_(other.held_ ? std::make_unique<Value>(*other.held_) : nullptr) {}
  Held(Held&&) noexcept = default;
  Held& operator=(const Held& other) {
    held_ = other.held_ ? std::make_unique<Value>(*other.held_) : nullptr;
    return *this;
  }
  Held& operator=(Held&&) noexcept = default;
  Held& operator=(std::optional<Value>&& value) {
    held_ = value ? std::make_unique<Value>(std::move(*value)) : nullptr;
    return *this;
  }
  Held& operator=(const std::optional<Value>& value) {
    held_ = value ? std::make_unique<Value>(*value) : nullptr;
    return *this;
  }
  ~Held() = default;

  explicit operator bool() const { return held_ != nullptr; }
  const Value& operator*() const { return *held_; }
  Value& operator*() { return *held_; }
  const Value* operator->() const { return held_.get(); }
  Value* operator->() { return held_.get(); }

 private:
  std::unique_ptr<Value> held_;
};

// What --extract wrote of a project.
struct Extraction {
  std::vector<std::string> files;  // each as DIR/NAME, in the order written
  std::string problem;             // why not all could be written; empty when all were
};

struct FileResult {
  std::string path;
  Verdict verdict = Verdict::Clean;
  // For an error too: the size seen and the bytes read and searched up to the failure.
  std::optional<std::uint64_t> size;  // none for a stream and for a path never opened
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> markerOffset;  // first byte of the marker, when found
  // Where the file's bytes hide the marker but a format stores a project: what holds it.
  struct HiddenPlace {
    std::string container;
    std::uint64_t storedAt = 0;
  };
  std::optional<HiddenPlace> hiddenIn;
  int errorCode = 0;    // set for Verdict::Error
  std::string message;  // the error's message for Verdict::Error, the reason for Verdict::Skipped
  // With --inspect: the header of a drawing, and for a file with macros its project.
  Held<DrawingHeader> drawing;
  Held<vba::FoundProject> project;
  std::optional<os::FileStamp> stamp;  // of a file (no stream), asked as it was opened
  std::optional<std::array<unsigned char, 32>> sha256;  // with --hash: of every byte read
  bool cached = false;  // with --state: the verdict is the one kept, and the file was not read
  Held<Extraction> extraction;  // with --extract, for a project found
};

// The word a verdict is printed as: "macros", "clean", "error" or "skipped".
const char* VerdictName(Verdict verdict);
