// vbascan on every platform: reads the command line, runs the scan, turns failures into exit
// status.
#include "cli/Main.h"

#include <exception>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/EscapedText.h"
#include "cli/RunScan.h"
#include "cli/RunTotals.h"
#include "cli/UsageError.h"
#include "cli/os/StandardStreams.h"

int VbascanMain(int argc, char** argv) {
  try {
    os::OpenClosedStandardDescriptors();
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
