// Counting a module's lines of code and finding its procedures that run by themselves.
#include "SourceText.h"

#include <array>
#include <span>

#include "ProjectStream.h"

namespace vba {
namespace {

constexpr std::array<std::string_view, 8> MacroNames = {"AutoExec",   "AutoOpen",   "AutoClose",
                                                        "AutoNew",    "AutoExit",   "Auto_Open",
                                                        "Auto_Close", "AcadStartup"};
constexpr std::array<std::string_view, 5> HandlerNames = {
    "Document_Open", "Document_Close", "Document_New", "Workbook_Open", "Workbook_BeforeClose"};
constexpr std::array<std::string_view, 2> HandlerPrefixes = {"AcadDocument_", "AcadApplication_"};
constexpr std::array<std::string_view, 4> Modifiers = {"Public", "Private", "Friend", "Static"};

bool IsBlank(char letter) { return letter == ' ' || letter == '\t'; }

bool IsIdentifierPart(char letter) {
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
         (letter >= '0' && letter <= '9') || letter == '_';
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

std::vector<std::string_view> SourceLines(std::string_view source) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < source.size()) {
    const std::size_t end = source.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(source.substr(start));
      break;
    }
    lines.push_back(source.substr(start, end - start));
    start = end + (source.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

namespace {

// The next word of `text` (letters, digits, underscores), taken off its front.
std::string_view TakeWord(std::string_view& text) {
  text = TrimStart(text);
  std::size_t length = 0;
  while (length < text.size() && IsIdentifierPart(text[length])) {
    ++length;
  }
  const std::string_view word = text.substr(0, length);
  text.remove_prefix(length);
  return word;
}

bool IsOneOf(std::string_view word, std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    if (SameVbaName(word, name)) {
      return true;
    }
  }
  return false;
}

// The name of the procedure the statement declares, or nothing.
std::string_view DeclaredProcedure(std::string_view statement) {
  std::string_view word = TakeWord(statement);
  while (IsOneOf(word, Modifiers)) {
    word = TakeWord(statement);
  }
  if (!SameVbaName(word, "Sub") && !SameVbaName(word, "Function")) {
    return {};
  }
  if (statement.empty() || !IsBlank(statement.front())) {
    return {};
  }
  const std::string_view name = TakeWord(statement);
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
    return {};
  }
  if (!statement.empty() && !IsBlank(statement.front()) && statement.front() != '(') {
    return {};
  }
  return name;
}

bool RunsByItself(std::string_view name, ModuleKind kind) {
  if (IsOneOf(name, MacroNames)) {
    return true;
  }
  if (kind == ModuleKind::Standard) {
    return false;
  }
  if (IsOneOf(name, HandlerNames)) {
    return true;
  }
  for (const std::string_view prefix : HandlerPrefixes) {
    if (name.size() > prefix.size() && SameVbaName(name.substr(0, prefix.size()), prefix)) {
      return true;
    }
  }
  return false;
}

bool ContinuesOnNextLine(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) {
    line.remove_suffix(1);
  }
  return line.size() >= 2 && line.back() == '_' && IsBlank(line[line.size() - 2]);
}

}  // namespace

std::size_t CodeLines(std::string_view source) {
  const auto lines = SourceLines(source);
  std::size_t first = 0;
  while (first < lines.size()) {
    std::string_view line = TrimStart(lines[first]);
    const std::string_view word = TakeWord(line);
    if (!SameVbaName(word, "Attribute") || (!line.empty() && !IsBlank(line.front()))) {
      break;
    }
    ++first;
  }
  return lines.size() - first;
}

std::vector<std::string> AutoRunProcedures(std::string_view source, ModuleKind kind) {
  std::vector<std::string> found;
  const auto lines = SourceLines(source);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string_view first = lines[at];
    std::string statement(first);
    while (ContinuesOnNextLine(lines[at]) && at + 1 < lines.size()) {
      statement.erase(statement.find_last_of('_'));
      statement += ' ';
      statement += lines[++at];
    }
    std::string_view rest = TrimStart(statement);
    if (rest.starts_with('\'')) {
      continue;
    }
    std::string_view copy = rest;
    if (SameVbaName(TakeWord(copy), "Rem")) {
      continue;
    }
    const std::string_view name = DeclaredProcedure(rest);
    if (!name.empty() && RunsByItself(name, kind)) {
      found.emplace_back(name);
    }
  }
  return found;
}

}  // namespace vba
