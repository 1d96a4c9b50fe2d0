// What the reader tells of a module's source text (UTF-8): its lines of code and the procedures
// that run without being called.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "VbaProject.h"

namespace vba {

// The source's lines, without their line breaks. Lines end at CR LF, LF or CR; a line break at the
// very end starts no further line.
std::vector<std::string_view> SourceLines(std::string_view source);

// The lines after the Attribute lines at the head of the source. Lines end at CR LF, LF or CR; a
// line break at the very end starts no further line, so "a\r\n" and "a" are one line and an empty
// source or one of Attribute lines alone has none. Blank lines and comments are lines too.
std::size_t CodeLines(std::string_view source);

// The procedures (Sub or Function, with any of Public, Private, Friend, Static before it; VBA
// compares names in any case) that the host runs by itself, in source order, as the source spells
// them. Macro names count in every module: AutoExec, AutoOpen, AutoClose, AutoNew, AutoExit,
// Auto_Open, Auto_Close and AutoCAD's AcadStartup. Event handlers, AcadDocument_*,
// AcadApplication_*, Document_Open, Document_Close, Document_New, Workbook_Open and
// Workbook_BeforeClose, count in every module but standard ones: an object's events are bound only
// in its document module and in classes and forms that declare a variable WithEvents, never in a
// standard module. Only a line's first statement can declare a procedure, so a comment (' or Rem)
// or a string never gives a name; lines continued with " _" are read as one.
std::vector<std::string> AutoRunProcedures(std::string_view source, ModuleKind kind);

}  // namespace vba
