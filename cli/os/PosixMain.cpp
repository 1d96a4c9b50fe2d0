// vbascan's main() on POSIX systems: a closed output as EPIPE, large blocks back to the system.
#include <csignal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/run/Main.h"

int main(int argc, char** argv) {
  // A closed output shows as EPIPE from write(), so that the run can end quietly.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // Blocks of 1 MiB or more (a project's bytes and sources) go back to the system once freed.
  // Otherwise glibc raises this threshold to the largest block freed (up to 32 MiB), and such
  // blocks stay behind in its heaps, fragmented: a run's memory would creep up with each project.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return VbascanMain(argc, argv);
}
