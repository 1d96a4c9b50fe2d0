// What the findings offer: what a project's code does, read from its modules' sources as VBA
// reads them (continued lines joined; comments and the contents of strings never taken for code;
// names in any case), each finding with its kind, line, procedure and statement; which procedures
// that run by themselves reach a finding that acts, through the calls inside the project; and the
// level a project is given for it. No part of it trusts the source: it only reads text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vba {

struct Project;

// The most findings a project lists: far more than real projects give (a few a module), and a
// bound on what a source made to give one on every statement holds in memory. Past them the
// project has a problem (limit reached), and what was not listed is not followed either.
inline constexpr std::size_t MaxFindings = std::size_t{1} << 16U;

enum class FindingKind {
  RunsPrograms,     // Shell, WScript.Shell and Shell.Application, ShellExecute, WinExec, ...
  LoadsCode,        // SendCommand, LoadDVB, RunMacro, LoadArx, Eval; AutoCAD's startup files
  ChangesProjects,  // VBProject, VBComponents, CodeModule, InsertLines, ...: how VBA viruses spread
  WritesFiles,      // Open For Output, Kill, FileCopy, Name As, SaveAs, FileSystemObject, ...
  ReachesNetwork,   // XMLHTTP, WinHttpRequest, URLDownloadToFile, InternetOpen, URLs
  CallsSystem,      // Declare ... Lib
  HidesText,        // long Chr chains, StrReverse, long Base64 or hex strings
  Protected,        // the project is locked with a password: a finding of the project, no module's
};

// The kind's stable name, as the lines and JSON show it ("runs programs").
std::string_view FindingKindName(FindingKind kind);
// Whether a finding of the kind acts on the machine, the drawing or the projects (runs programs,
// loads code, changes projects, writes files, reaches the network), as against telling of the
// code's shape (calls the system, hides its text, protected).
bool Acts(FindingKind kind);

struct Finding {
  FindingKind kind = FindingKind::RunsPrograms;
  // The statement's first line, counted as the VBA editor counts them: line 1 follows the
  // Attribute lines at the head of the source.
  std::size_t line = 0;
  std::string procedure;  // the Sub, Function or Property it is in; empty in the declarations
  std::string text;       // the statement, its continued lines joined, without its comment
  std::string what;       // what was found, for a reason ("Shell", "LoadDVB", "acad.lsp")
};

// A procedure that runs by itself and a finding that acts which it reaches.
struct Reach {
  std::string procedure;  // the procedure that runs by itself
  std::string module;     // its module
  std::string what;       // the finding's `what`
  // The procedure and module that hold the finding when they are not the first two: the finding is
  // reached through calls.
  std::string through;
  std::string throughModule;
};

enum class Level {
  Notice,      // nothing found
  Review,      // findings, but no procedure that runs by itself reaches one that acts
  Suspicious,  // a procedure that runs by itself reaches a finding that acts
};

struct Assessment {
  Level level = Level::Notice;
  std::string reason;  // one line: why
};

// The level's name: "notice", "review" or "suspicious".
std::string_view LevelName(Level level);

// The findings of each module of `project` (Module::findings) and which of its procedures that run
// by themselves reach a finding that acts (Project::reaches), from the modules' sources and
// autoRun lists. A Declare in one module is known in every other.
void AnalyseProject(Project& project);

// The level of a project analysed by AnalyseProject, and why. An orphaned project, whose code the
// program that opens the file never loads, is at most Review.
Assessment Assess(const Project& project, bool orphaned);

}  // namespace vba
