// A command line that cannot be run; the program shows a short usage and exits with status 64.
#pragma once

#include <stdexcept>
#include <string>

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};
