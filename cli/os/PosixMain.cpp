// The entry of vbascan on POSIX systems.
#include <csignal>

#include "cli/Main.h"

int main(int argc, char** argv) {
  // A closed output shows as EPIPE from write(), so that the run can end quietly.
  std::signal(SIGPIPE, SIG_IGN);
  return VbascanMain(argc, argv);
}
