// The entry of vbascan: reads the command line, runs the scan, turns failures into exit status.
#include <csignal>
#include <exception>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/EscapedText.h"
#include "cli/RunScan.h"
#include "cli/RunTotals.h"
#include "cli/StandardDescriptors.h"
#include "cli/UsageError.h"

int main(int argc, char** argv) {
  // A closed output shows as EPIPE from write(), so that the run can end quietly.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    OpenClosedStandardDescriptors();
    const std::optional<ScanOptions> options = ParseCommandLine(argc, argv);
    if (!options) {
      return 0;
    }
    return RunScan(*options);
  } catch (const UsageError& error) {
    std::cerr << "vbascan: " << EscapedForLine(error.what()) << "\n" << ShortUsage << "\n";
    return UsageExitStatus;
  } catch (const std::exception& error) {
    std::cerr << "vbascan: " << EscapedForLine(error.what()) << "\n";
    return FailureExitStatus;
  }
}
