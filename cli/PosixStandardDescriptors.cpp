// Closed standard descriptors on POSIX systems get /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cli/StandardDescriptors.h"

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
