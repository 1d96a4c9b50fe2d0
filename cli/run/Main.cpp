// vbascan on every platform: reads the command line, runs the scan, turns failures into exit
// status.
#include "cli/run/Main.h"

#include <exception>
#include <iostream>
#include <new>

#include "cli/options/CommandLine.h"
#include "cli/options/UsageError.h"
#include "cli/os/StandardStreams.h"
#include "cli/report/EscapedText.h"
#include "cli/run/RunScan.h"
#include "cli/run/RunTotals.h"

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
  } catch (const std::bad_alloc&) {
    // Memory that a single file needs is that file's error or its project's problem: this is the
    // run's own, such as a thread's stack.
    std::cerr << "vbascan: out of memory\n";
    return FailureExitStatus;
  } catch (const std::exception& error) {
    std::cerr << "vbascan: " << EscapedForLine(error.what()) << "\n";
    return FailureExitStatus;
  }
}
