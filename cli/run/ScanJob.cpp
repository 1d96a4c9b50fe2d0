// Carries out one job: opens what it names, scans it, and with --inspect reads its project.
#include "cli/run/ScanJob.h"

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "cli/run/Extract.h"
#include "cli/run/HashingSource.h"
#include "cli/run/MeteredSource.h"
#include "cli/run/ScanState.h"
#include "cli/walk/SettledJobs.h"
#include "scan/ScanDrawing.h"
#include "scan/hidden/DecodedBytes.h"
#include "scan/os/SystemCodes.h"

namespace {

constexpr const char* OutOfMemory = "out of memory";

// A project that could not be read, and why.
vba::FoundProject Unread(vba::ProblemKind kind, const std::string& why) {
  vba::FoundProject failed;
  const std::string message = "the project could not be read: " + why;
  failed.project.problem = message;
  failed.project.problems.push_back({kind, "file", message});
  return failed;
}

// Reads the project of a file with macros from `bytes`; a failed read, or no memory for it, is
// the project's problem.
vba::FoundProject InspectProject(vba::ProjectBytes& bytes, const ScanReport& report) {
  vba::MarkerPlace marker;
  marker.offset = report.markerOffset ? *report.markerOffset : report.hidden->markerOffset;
  if (report.drawing) {
    marker.drawingVersion = report.drawing->version;
    marker.projectSectionAddress = report.drawing->projectSectionAddress;
  }
  try {
    return vba::LocateProject(bytes, marker);
  } catch (const ScanStopped&) {
    throw;
  } catch (const EInOutError& error) {
    return Unread(vba::ProblemKind::ReadFailed, error.what());
  } catch (const std::bad_alloc&) {
    // What was read of the project is given up; the verdict stays the scan's.
    return Unread(vba::ProblemKind::OutOfMemory, OutOfMemory);
  }
}

// Writes the project found, as --extract asks, from the bytes it was read from.
void Extract(const ScanJob& job, vba::ProjectBytes& bytes,
             const std::optional<vba::FoundProject>& project, FileResult& result) {
  if (job.extractor != nullptr && project && project->offset) {
    result.extraction = job.extractor->Extract(result.path, bytes, *project);
  }
}

// Reads the project that a format hid from the scan from its decoded bytes; what could not be
// read of its container comes first among its problems. --extract writes it from those bytes.
vba::FoundProject InspectHidden(const HiddenProject& hidden, const ScanReport& report,
                                const ScanJob& job, FileResult& result) {
  DecodedBytes decoded(hidden.bytes);
  vba::FileBytes bytes(decoded);
  std::optional<vba::FoundProject> found = InspectProject(bytes, report);
  Extract(job, bytes, found, result);
  std::vector<vba::Problem> problems;
  for (const std::string& message : hidden.problems) {
    problems.push_back({vba::ProblemKind::DamagedContainer, hidden.container, message});
  }
  if (!problems.empty()) {
    found->project.problem = problems.front().message;
    problems.insert(problems.end(), found->project.problems.begin(), found->project.problems.end());
    found->project.problems = std::move(problems);
  }
  return std::move(*found);
}

// Scans `metered` and inspects it as the job asks; `reached` tells how far a failed scan came.
ScanReport ScanInspected(os::ByteSource& metered, const ScanJob& job, FileResult& result,
                         MarkerScanner& scanner, ScanProgress& reached) {
  if (job.inspection == Inspection::None) {
    return scanner.ScanSource(metered, reached);
  }
  ScanReport report;
  std::optional<vba::FoundProject> project;
  if (metered.CurrentSize()) {
    report = scanner.ScanSource(metered, reached);
    if (report.hidden) {
      project = InspectHidden(*report.hidden, report, job, result);
    } else if (report.markerOffset) {
      vba::FileBytes bytes(metered);
      project = InspectProject(bytes, report);
      Extract(job, bytes, project, result);
    }
  } else {
    vba::StreamBytes bytes(metered);
    report = scanner.ScanSource(bytes, reached);
    // A stream's hidden project was decoded from the bytes the scan kept of it.
    if (report.hidden) {
      project = InspectHidden(*report.hidden, report, job, result);
    } else if (report.markerOffset) {
      project = InspectProject(bytes, report);
      Extract(job, bytes, project, result);
    }
  }
  if (project) {
    project->assembled.reset();  // written out where --extract asked; results wait small
  }
  if (project && job.inspection != Inspection::ProjectAndSource) {
    // Results wait in order for their turn to be printed: only what will be shown is kept.
    for (vba::Module& module : project->project.modules) {
      std::string{}.swap(module.source);
    }
  }
  result.drawing = report.drawing;
  result.project = std::move(project);
  return report;
}

// Scans `source` with its reads counted by `meter`, inspects and hashes it as the job asks;
// `reached` tells how far a failed scan came.
ScanReport ScanMetered(os::ByteSource& source, const ScanJob& job, FileResult& result,
                       MarkerScanner& scanner, ReadMeter& meter, ScanProgress& reached) {
  MeteredSource metered(source, meter);
  result.stamp = metered.Stamp();
  if (!job.hash) {
    return ScanInspected(metered, job, result, scanner, reached);
  }
  HashingSource hashing(metered, !result.stamp);
  ScanReport report = ScanInspected(hashing, job, result, scanner, reached);
  if (report.outcome == ScanOutcome::MarkerFound) {
    try {
      std::vector<unsigned char> buffer(MarkerScanner::DefaultBlockSize);
      hashing.ReadRest(buffer);
    } catch (const ScanStopped&) {
      throw;
    } catch (const EInOutError&) {
      report.bytesRead = hashing.Hashed();
      return report;  // the marker was found; only the hash cannot be told
    }
  }
  report.bytesRead = hashing.Hashed();
  result.sha256 = hashing.Finish();
  return report;
}

// The kept result of a file opened as `source`, when --state kept one for it and nothing of its
// stamp changed since; the file is then not read.
std::optional<ScanReport> Cached(os::ByteSource& source, const ScanJob& job, FileResult& result) {
  if (job.state == nullptr) {
    return std::nullopt;
  }
  const KeptVerdict* const kept = job.state->Find(result.path);
  if (kept == nullptr || (job.hash && !kept->sha256)) {
    return std::nullopt;
  }
  const std::optional<os::FileStamp> stamp = source.Stamp();
  if (!stamp || *stamp != kept->stamp) {
    return std::nullopt;
  }
  result.stamp = stamp;
  result.cached = true;
  if (job.hash) {
    result.sha256 = kept->sha256;
  }
  ScanReport report;
  report.outcome =
      kept->verdict == Verdict::Macros ? ScanOutcome::MarkerFound : ScanOutcome::MarkerAbsent;
  report.markerOffset = kept->markerOffset;
  report.size = stamp->size;
  return report;
}

// Scans what the job names; none when a file met in a walk is no longer a regular file where the
// walk listed it, and `result` then says why it was skipped. When it raises, `reached` tells how
// far the scan had come (nothing read when the open failed).
std::optional<ScanReport> Scan(ScanJob& job, FileResult& result, MarkerScanner& scanner,
                               ReadMeter& meter, ScanProgress& reached) {
  switch (job.kind) {
    case JobKind::ScanStandardInput:
      return ScanMetered(*os::StandardInput(), job, result, scanner, meter, reached);
    case JobKind::ScanEntry: {
      const os::Opened<os::ByteSource> opened = job.folder->OpenFile(job.name, job.links);
      job.folder.reset();  // the folder may close now
      if (!opened.handle) {
        result.verdict = Verdict::Skipped;
        result.message = SkipReason(opened.found, job.links);
        return std::nullopt;
      }
      if (auto cached = Cached(*opened.handle, job, result)) {
        return cached;
      }
      return ScanMetered(*opened.handle, job, result, scanner, meter, reached);
    }
    default: {
      const std::unique_ptr<os::ByteSource> opened = os::OpenReadOnly(result.path);
      if (auto cached = Cached(*opened, job, result)) {
        return cached;
      }
      return ScanMetered(*opened, job, result, scanner, meter, reached);
    }
  }
}

}  // namespace

std::optional<FileResult> RunJob(ScanJob job, MarkerScanner& scanner, ReadMeter& meter) {
  FileResult result = std::move(job.result);
  if (job.kind == JobKind::Settled) {
    return result;
  }
  ScanProgress reached;
  try {
    const std::optional<ScanReport> report = Scan(job, result, scanner, meter, reached);
    if (!report) {
      return result;
    }
    result.verdict = report->outcome == ScanOutcome::MarkerFound ? Verdict::Macros : Verdict::Clean;
    result.size = report->size;
    result.bytesRead = report->bytesRead;
    result.markerOffset = report->markerOffset;
    if (report->hidden) {
      result.hiddenIn =
          FileResult::HiddenPlace{report->hidden->container, report->hidden->storedAt};
    }
  } catch (const ScanStopped&) {
    return std::nullopt;  // cut short: neither clean nor an error
  } catch (const EInOutError& error) {
    if (meter.StopRequested()) {
      return std::nullopt;  // maybe the stop itself, passed on in another form
    }
    result.verdict = Verdict::Error;
    result.size = reached.size;
    result.bytesRead = reached.bytesRead;
    result.drawing = reached.drawing;  // an encrypted drawing's header
    result.errorCode = error.ErrorCode();
    result.message = error.what();
  } catch (const std::bad_alloc&) {
    // No memory for this file's buffers: an error for it; the run goes on with the rest.
    const EInOutError error(os::OutOfMemoryCode());
    result.verdict = Verdict::Error;
    result.errorCode = error.ErrorCode();
    result.message = error.what();
  }
  return result;
}
