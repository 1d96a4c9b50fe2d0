// The failure of reading a structure that the file's bytes do not hold as the format says.
#pragma once

#include <stdexcept>

namespace vba {

// Raised inside the reader only; the project reader turns it into the project's `problem`.
class EFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vba
