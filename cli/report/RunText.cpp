// The texts of the progress line and the summary: counts, sizes and speeds in words.
#include "cli/report/RunText.h"

#include <array>
#include <cstdio>

namespace {

std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Fixed(double value, int decimals) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

}  // namespace

std::string HumanBytes(double bytes) {
  constexpr std::array<const char*, 6> Units{"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < Units.size()) {
    bytes /= 1024;
    ++unit;
  }
  return (unit == 0 ? Fixed(bytes, 0) : Fixed(bytes, 1)) + " " + Units[unit];
}

std::string ProgressText(const RunTotals& totals, std::uint64_t bytesRead, double elapsedSeconds) {
  const double rate = elapsedSeconds > 0 ? static_cast<double>(bytesRead) / elapsedSeconds : 0;
  return "vbascan: " + Counted(totals.files, "file", "files") + ", " +
         std::to_string(totals.withMacros) + " with macros, " +
         Counted(totals.errors, "error", "errors") + ", " + HumanBytes(rate) + "/s";
}

std::string SummaryText(const RunTotals& totals, double elapsedSeconds) {
  return "vbascan: " + Counted(totals.files, "file", "files") + ", " +
         HumanBytes(static_cast<double>(totals.bytesRead)) + " read, " +
         std::to_string(totals.withMacros) + " with macros, " +
         Counted(totals.errors, "error", "errors") + ", " + std::to_string(totals.skipped) +
         " skipped, " + Fixed(elapsedSeconds, 2) + " s\n";
}
