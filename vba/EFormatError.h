// The failure of reading a structure that the file's bytes do not hold as the format says.
#pragma once

#include <stdexcept>
#include <string>

#include "vba/Problem.h"

namespace vba {

// Raised inside the reader only; the project reader turns it into one of the project's problems.
// Its kind is DamagedCompoundFile unless the thrower knows better; a reader of a stream (dir,
// PROJECT, a source) tells the damage as its own unless the kind is LimitReached or NotFound.
class EFormatError : public std::runtime_error {
 public:
  explicit EFormatError(const std::string& message,
                        ProblemKind kind = ProblemKind::DamagedCompoundFile)
      : std::runtime_error(message), kind_(kind) {}

  [[nodiscard]] ProblemKind Kind() const { return kind_; }

 private:
  ProblemKind kind_;
};

}  // namespace vba
