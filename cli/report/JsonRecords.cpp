// The JSON Lines records of --json, built with nlohmann_json.
#include "cli/report/JsonRecords.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "cli/report/ProjectText.h"
#include "cli/run/Sha256.h"

namespace {

using Json = nlohmann::ordered_json;

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 if it is not one.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const auto continuation = [&](std::size_t index) {
    return index < text.size() && (byte(index) & 0xC0U) == 0x80U;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80U) {
    return 1;
  }
  if (lead >= 0xC2U && lead <= 0xDFU) {
    return continuation(1) ? 2 : 0;
  }
  if (lead >= 0xE0U && lead <= 0xEFU) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0U && byte(1) < 0xA0U) return 0;   // overlong
    if (lead == 0xEDU && byte(1) >= 0xA0U) return 0;  // a UTF-16 surrogate
    return 3;
  }
  if (lead >= 0xF0U && lead <= 0xF4U) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0U && byte(1) < 0x90U) return 0;   // overlong
    if (lead == 0xF4U && byte(1) >= 0x90U) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::string Base64(std::string_view bytes) {
  constexpr std::string_view Alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t index = 0; index < 3; ++index) {
      const auto value = index < count ? static_cast<unsigned char>(bytes[at + index]) : 0U;
      group = (group << 8U) | value;
    }
    for (std::size_t index = 0; index < 4; ++index) {
      encoded += index <= count ? Alphabet[(group >> (18 - 6 * index)) & 0x3FU] : '=';
    }
  }
  return encoded;
}

template <typename Value>
Json OrNull(const std::optional<Value>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Nanoseconds since 1970 as RFC 3339 UTC with nine digits of the second, which sort as they read.
std::string Rfc3339(std::int64_t nanoseconds) {
  using namespace std::chrono;
  const sys_time<std::chrono::nanoseconds> time{std::chrono::nanoseconds{nanoseconds}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::nanoseconds> clock{time - day};
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%09lldZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<long long>(clock.subseconds().count()));
  return text.data();
}

Json DrawingRecord(const DrawingHeader& drawing) {
  Json record;
  record["version"] = drawing.version;
  const std::string_view name = FormatName(drawing.version);
  record["format"] = name.empty() ? Json(nullptr) : Json(name);
  record["encrypted"] = drawing.securityFlags ? Json(drawing.DataEncrypted()) : Json(nullptr);
  record["project_section"] =
      drawing.projectSectionAddress ? Json(*drawing.projectSectionAddress != 0) : Json(nullptr);
  record["project_section_address"] =
      drawing.projectSectionAddress && *drawing.projectSectionAddress != 0
          ? Json(*drawing.projectSectionAddress)
          : Json(nullptr);
  return record;
}

Json ProjectRecord(const FileResult& result, bool withSource) {
  const vba::FoundProject& found = *result.project;
  const vba::Project& project = found.project;
  Json record;
  record["offset"] = OrNull(found.offset);
  const std::optional<vba::Assessment> assessment = ProjectAssessment(result);
  record["level"] = assessment ? Json(vba::LevelName(assessment->level)) : Json(nullptr);
  record["reason"] = assessment ? Json(assessment->reason) : Json(nullptr);
  record["protected"] = found.offset ? Json(project.locked) : Json(nullptr);
  record["name"] = found.offset ? Json(project.name) : Json(nullptr);
  record["code_page"] =
      found.offset && project.codePage != 0 ? Json(project.codePage) : Json(nullptr);
  record["orphaned"] = OrNull(found.orphaned);
  record["modules"] = Json::array();
  for (const vba::Module& module : project.modules) {
    Json entry;
    entry["name"] = module.name;
    entry["stream"] = module.stream;
    entry["kind"] = ModuleKindName(module.kind);
    entry["code_lines"] = module.codeLines;
    entry["auto_run"] = module.autoRun;
    entry["findings"] = Json::array();
    for (const vba::Finding& finding : module.findings) {
      entry["findings"].push_back(
          {{"kind", vba::FindingKindName(finding.kind)},
           {"line", finding.line},
           {"procedure", finding.procedure.empty() ? Json(nullptr) : Json(finding.procedure)},
           {"text", finding.text}});
    }
    if (withSource) {
      entry["source"] = module.source;
    }
    record["modules"].push_back(std::move(entry));
  }
  if (result.extraction) {
    record["extracted"] = result.extraction->files;
    record["extract_problem"] =
        result.extraction->problem.empty() ? Json(nullptr) : Json(result.extraction->problem);
  }
  record["empty"] = found.offset && IsEmptyProject(project);
  record["problem"] = OrNull(project.problem);
  record["problems"] = Json::array();
  for (const vba::Problem& problem : project.problems) {
    record["problems"].push_back({{"kind", vba::KindName(problem.kind)},
                                  {"where", problem.where},
                                  {"message", problem.message}});
  }
  return record;
}

}  // namespace

std::string FileRecord(const FileResult& result, Inspection inspection, const RecordKeys& keys) {
  Json record;
  record["type"] = "file";
  record["path"] = result.path;
  if (!IsValidUtf8(result.path)) {
    record["path_base64"] = Base64(result.path);
  }
  record["verdict"] = VerdictName(result.verdict);
  record["size"] = OrNull(result.size);
  record["bytes_read"] = result.bytesRead;
  record["marker_offset"] = OrNull(result.markerOffset);
  record["hidden_in"] = result.hiddenIn ? Json{{"container", result.hiddenIn->container},
                                               {"stored_at", result.hiddenIn->storedAt}}
                                        : Json(nullptr);
  const bool failed = result.verdict == Verdict::Error;
  record["error_code"] = failed ? Json(result.errorCode) : Json(nullptr);
  record["error_message"] = failed ? Json(result.message) : Json(nullptr);
  record["reason"] = result.verdict == Verdict::Skipped ? Json(result.message) : Json(nullptr);
  record["mtime"] = result.stamp ? Json(Rfc3339(result.stamp->modified)) : Json(nullptr);
  if (keys.sha256) {
    record["sha256"] = result.sha256 ? Json(HexDigest(*result.sha256)) : Json(nullptr);
  }
  if (keys.cached) {
    record["cached"] = result.cached;
  }
  if (inspection != Inspection::None) {
    record["drawing"] = result.drawing ? DrawingRecord(*result.drawing) : Json(nullptr);
    record["project"] = result.project
                            ? ProjectRecord(result, inspection == Inspection::ProjectAndSource)
                            : Json(nullptr);
  }
  // Invalid UTF-8 in a path or a message turns into U+FFFD; path_base64 keeps the exact bytes.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string SummaryRecord(const RunTotals& totals, double elapsedSeconds, int exitStatus) {
  Json record;
  record["type"] = "summary";
  record["files"] = totals.files;
  record["macros"] = totals.withMacros;
  record["clean"] = totals.clean;
  record["errors"] = totals.errors;
  record["skipped"] = totals.skipped;
  record["bytes_read"] = totals.bytesRead;
  record["elapsed_seconds"] = elapsedSeconds;
  record["exit_status"] = exitStatus;
  return record.dump() + "\n";
}
