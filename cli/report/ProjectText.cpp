// Prints what --inspect found of a file, line by line, escaped so that nothing in it forges a line.
#include "cli/report/ProjectText.h"

#include <algorithm>

#include "cli/report/EscapedText.h"

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string DrawingLine(const DrawingHeader& drawing) {
  std::string line = "\tdrawing: " + FormatText(drawing);
  if (drawing.projectSectionAddress) {
    line += *drawing.projectSectionAddress != 0 ? "; its header announces a project section"
                                                : "; its header announces no project section";
  }
  if (drawing.DataEncrypted()) {
    line += "; its data is encrypted";
  }
  return line + "\n";
}

// Each line of `source` (ended by CR LF, LF or CR), indented by two tabs.
std::string SourceLines(std::string_view source) {
  std::string lines;
  while (!source.empty()) {
    const std::size_t end = source.find_first_of("\r\n");
    lines += "\t\t" + EscapedProjectText(source.substr(0, end)) + "\n";
    if (end == std::string_view::npos) {
      break;
    }
    const bool crLf = source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n';
    source.remove_prefix(end + (crLf ? 2 : 1));
  }
  return lines;
}

// "finding: KIND, line N in PROCEDURE: STATEMENT" of each finding.
std::string FindingLines(const vba::Module& module) {
  std::string lines;
  for (const vba::Finding& finding : module.findings) {
    lines += "\tfinding: " + std::string(vba::FindingKindName(finding.kind)) + ", line " +
             std::to_string(finding.line) + " in " +
             (finding.procedure.empty() ? std::string("(declarations)")
                                        : EscapedProjectText(finding.procedure)) +
             ": " + EscapedProjectText(finding.text) + "\n";
  }
  return lines;
}

}  // namespace

std::optional<vba::Assessment> ProjectAssessment(const FileResult& result) {
  if (!result.project || !result.project->offset) {
    return std::nullopt;
  }
  return vba::Assess(result.project->project, result.project->orphaned == true);
}

const char* ModuleKindName(vba::ModuleKind kind) {
  switch (kind) {
    case vba::ModuleKind::Standard:
      return "standard";
    case vba::ModuleKind::Class:
      return "class";
    case vba::ModuleKind::Document:
      return "document";
    case vba::ModuleKind::Form:
      return "form";
  }
  return "standard";
}

std::string FormatText(const DrawingHeader& drawing) {
  const std::string_view name = FormatName(drawing.version);
  return drawing.version + (name.empty() ? std::string{", a format of unknown release"}
                                         : ", the " + std::string{name} + " format");
}

bool IsEmptyProject(const vba::Project& project) {
  return !project.problem &&
         std::all_of(project.modules.begin(), project.modules.end(),
                     [](const vba::Module& module) { return module.codeLines == 0; });
}

std::string InspectionLines(const FileResult& result, bool withSource) {
  std::string lines;
  if (result.drawing) {
    lines += DrawingLine(*result.drawing);
  }
  if (result.hiddenIn) {
    lines += "\tfound in: " + EscapedProjectText(result.hiddenIn->container) +
             ", stored at offset " + std::to_string(result.hiddenIn->storedAt) + "\n";
  }
  if (!result.project) {
    return lines;
  }
  const vba::FoundProject& found = *result.project;
  const vba::Project& project = found.project;
  if (!found.offset) {
    lines += "\tproject: not found\n";
  } else {
    // A name or a code page that could not be read is left out.
    lines +=
        "\tproject: " + (project.name.empty() ? "(no name)" : EscapedProjectText(project.name)) +
        (project.codePage != 0 ? ", code page " + std::to_string(project.codePage) : "") +
        ", at offset " + std::to_string(*found.offset) + (result.hiddenIn ? " in it" : "") +
        (found.orphaned == true ? ", orphaned" : "") + "\n";
    const vba::Assessment assessment = *ProjectAssessment(result);
    lines += "\tlevel: " + std::string(vba::LevelName(assessment.level)) + " (" +
             EscapedProjectText(assessment.reason) + ")\n";
    if (project.locked) {
      lines += "\tfinding: protected, the project is locked with a password\n";
    }
  }
  for (const vba::Module& module : project.modules) {
    lines += "\tmodule: " + EscapedProjectText(module.name) + " (" + ModuleKindName(module.kind) +
             "), " + Counted(module.codeLines, "line of code", "lines of code") + "\n";
    lines += FindingLines(module);
    if (withSource) {
      lines += SourceLines(module.source);
    }
  }
  for (const vba::Module& module : project.modules) {
    for (const std::string& procedure : module.autoRun) {
      lines += "\tauto-run: " + EscapedProjectText(procedure) + " in " +
               EscapedProjectText(module.name) + "\n";
    }
  }
  if (result.extraction) {
    for (const std::string& file : result.extraction->files) {
      lines += "\textracted: " + EscapedForLine(file) + "\n";
    }
    if (!result.extraction->problem.empty()) {
      lines += "\tnot extracted: " + EscapedForLine(result.extraction->problem) + "\n";
    }
  }
  if (found.offset && IsEmptyProject(project)) {
    lines += "\tempty project: no module holds a line of code\n";
  }
  if (project.problem) {
    lines += "\tproblem: " + EscapedProjectText(*project.problem) + "\n";
  }
  return lines;
}
