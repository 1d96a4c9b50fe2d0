// The lines --inspect prints under a file's result line: the drawing's format and the project.
// Every such line begins with a tab, which no printed path holds (a tab in a name prints as
// \t), so no line of a project can be read as a result, whatever the project holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/report/FileResult.h"
#include "vba/VbaProject.h"

// The word a module's kind is printed as: "standard", "class", "document" or "form".
const char* ModuleKindName(vba::ModuleKind kind);
// "AC1018, the 2004 format": the version and the release it is named after.
std::string FormatText(const DrawingHeader& drawing);
// Whether a project read whole holds no line of code in any module.
bool IsEmptyProject(const vba::Project& project);
// The level of the project found in a file with macros, and why; none where no project was found.
// A project of a drawing whose header announces no project section is orphaned: the program that
// opens the drawing does not load it.
std::optional<vba::Assessment> ProjectAssessment(const FileResult& result);
// The lines of a file with macros, each ended by a newline; with `withSource` each module's
// source follows its line, each of its lines indented by two tabs. Names, source lines and
// problems are escaped by EscapedProjectText(), the same way on every system.
std::string InspectionLines(const FileResult& result, bool withSource);
