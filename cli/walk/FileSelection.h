// Which of the files met inside a folder are scanned: --ext and --glob.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class FileSelection {
 public:
  // `extensions` in lower case without the dot; `globs` as given, "!" in front excludes.
  FileSelection(std::vector<std::string> extensions, const std::vector<std::string>& globs);

  // Whether any selection was asked for at all.
  [[nodiscard]] bool Selects() const;
  // Whether a pattern is matched against the path below the folder named, not the name alone.
  [[nodiscard]] bool NeedsRelativePath() const { return needsRelativePath_; }
  // Whether a file met in a walk is scanned. `relativePath` is its path below the folder named.
  [[nodiscard]] bool TakesFile(std::string_view name, std::string_view relativePath) const;
  // Whether a folder met in a walk is entered (only "!PATTERN" globs leave folders out).
  [[nodiscard]] bool EntersFolder(std::string_view name, std::string_view relativePath) const;

 private:
  struct Pattern {
    std::string text;
    bool matchesPath;  // a pattern with "/" is matched against the relative path
  };

  static bool Matches(const Pattern& pattern, std::string_view name, std::string_view relativePath);
  [[nodiscard]] bool HasExtension(std::string_view name) const;

  std::vector<std::string> extensions_;
  std::vector<Pattern> including_;
  std::vector<Pattern> excluding_;
  bool needsRelativePath_ = false;
};
