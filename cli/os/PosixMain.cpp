// vbascan's main() on POSIX systems: a closed output as EPIPE, large blocks back to the system,
// one heap for every thread where address space is limited.
#include <sys/resource.h>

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
  // Each thread's own heap reserves 64 MiB of address space, and memory freed into one heap is
  // out of the others' reach. Under a limit on address space, a folder too large to list would
  // leave its memory in one heap while the threads that scan the next files find none.
  rlimit addressSpace{};
  if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);
  }
#endif
  return VbascanMain(argc, argv);
}
