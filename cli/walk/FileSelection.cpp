// The test of a file met in a walk against --ext and --glob.
#include "cli/walk/FileSelection.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "cli/walk/GlobMatch.h"

FileSelection::FileSelection(std::vector<std::string> extensions,
                             const std::vector<std::string>& globs)
    : extensions_(std::move(extensions)) {
  for (const std::string& glob : globs) {
    const bool excludes = !glob.empty() && glob.front() == '!';
    std::string text = excludes ? glob.substr(1) : glob;
    const bool matchesPath = text.find('/') != std::string::npos;
    needsRelativePath_ = needsRelativePath_ || matchesPath;
    (excludes ? excluding_ : including_).push_back(Pattern{std::move(text), matchesPath});
  }
}

bool FileSelection::Selects() const {
  return !extensions_.empty() || !including_.empty() || !excluding_.empty();
}

bool FileSelection::TakesFile(std::string_view name, std::string_view relativePath) const {
  if (!extensions_.empty() && !HasExtension(name)) {
    return false;
  }
  const auto matches = [&](const Pattern& pattern) { return Matches(pattern, name, relativePath); };
  if (!including_.empty() && std::none_of(including_.begin(), including_.end(), matches)) {
    return false;
  }
  return std::none_of(excluding_.begin(), excluding_.end(), matches);
}

bool FileSelection::EntersFolder(std::string_view name, std::string_view relativePath) const {
  return std::none_of(excluding_.begin(), excluding_.end(),
                      [&](const Pattern& pattern) { return Matches(pattern, name, relativePath); });
}

namespace {

// Whether the path `subject` matches `pattern`, both split at "/": "*", "?" and "[...]" match
// within one name, as in the shell, and a "**" that stands alone between slashes matches any
// number of names, none included.
bool PathMatches(std::string_view pattern, std::string_view subject) {
  const auto firstName = [](std::string_view path) { return path.substr(0, path.find('/')); };
  const auto rest = [](std::string_view path) {
    const std::size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  };
  const bool lastPatternName = pattern.find('/') == std::string_view::npos;
  const std::string_view patternName = firstName(pattern);
  if (patternName == "**") {
    // "**" takes no name, or one more name and stays.
    if (lastPatternName) {
      return true;
    }
    if (PathMatches(rest(pattern), subject)) {
      return true;
    }
    return subject.find('/') != std::string_view::npos && PathMatches(pattern, rest(subject));
  }
  const bool lastSubjectName = subject.find('/') == std::string_view::npos;
  if (!GlobMatches(patternName, firstName(subject))) {
    return false;
  }
  if (lastPatternName || lastSubjectName) {
    return lastPatternName && lastSubjectName;
  }
  return PathMatches(rest(pattern), rest(subject));
}

}  // namespace

bool FileSelection::Matches(const Pattern& pattern, std::string_view name,
                            std::string_view relativePath) {
  if (pattern.matchesPath) {
    return PathMatches(pattern.text, relativePath);
  }
  return GlobMatches(pattern.text, name);
}

bool FileSelection::HasExtension(std::string_view name) const {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return false;
  }
  const std::string_view extension = name.substr(dot + 1);
  const auto sameLetters = [](char left, char right) {
    return std::tolower(static_cast<unsigned char>(left)) == static_cast<unsigned char>(right);
  };
  return std::any_of(extensions_.begin(), extensions_.end(), [&](const std::string& wanted) {
    return extension.size() == wanted.size() &&
           std::equal(extension.begin(), extension.end(), wanted.begin(), sameLetters);
  });
}
