// The standard streams on POSIX systems: closed ones get /dev/null; output goes out with write(),
// the progress line with a terminal's escape sequences.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "cli/os/StandardStreams.h"

namespace os {

static_assert(StandardOutput == STDOUT_FILENO && StandardError == STDERR_FILENO);

void OpenClosedStandardDescriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is the closed one, as those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != descriptor) {
      const int failure = errno;
      if (opened >= 0) {
        ::close(opened);
      }
      throw std::system_error(opened < 0 ? failure : EBADF, std::generic_category(),
                              "cannot open /dev/null on a closed standard descriptor");
    }
  }
}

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

namespace {

// Writes the whole of `text` unless it fails.
StreamWrite WriteWhole(int descriptor, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    StreamWrite write = WriteToStream(descriptor, text.substr(written));
    written += write.written;
    if (write.readerGone || write.failure != 0) {
      write.written = written;
      return write;
    }
  }
  return StreamWrite{written};
}

// Back to the start of the line, and the rest of the line cleared.
constexpr std::string_view LineStart = "\r";
constexpr std::string_view ClearToLineEnd = "\033[K";

}  // namespace

StreamWrite DrawProgressLine(int descriptor, std::string_view text) {
  return WriteWhole(descriptor,
                    std::string{LineStart} + std::string{text} + std::string{ClearToLineEnd});
}

StreamWrite EraseProgressLine(int descriptor) {
  return WriteWhole(descriptor, std::string{LineStart} + std::string{ClearToLineEnd});
}

std::string StreamFailureText(int failure) { return std::strerror(failure); }

}  // namespace os
