// Standard output and standard error on POSIX systems.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/StandardStream.h"

bool IsTerminalStream(int descriptor) { return ::isatty(descriptor) == 1; }

StreamWrite WriteToStream(int descriptor, std::string_view text) {
  for (;;) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written >= 0) {
      return StreamWrite{static_cast<std::size_t>(written)};
    }
    if (errno == EPIPE) {
      return StreamWrite{0, true};
    }
    if (errno != EINTR) {
      return StreamWrite{0, false, errno};
    }
  }
}

std::string StreamFailureText(int failure) { return std::strerror(failure); }
