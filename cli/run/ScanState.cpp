// The state file of --state: read strictly, trusted only whole, written beside and renamed over.
#include "cli/run/ScanState.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

namespace {

// The first line names the format and its version; the last holds the count of records and a
// checksum of every byte before it, so that a cut or altered file is never trusted.
constexpr std::string_view Header = "vbascan state";
constexpr int Version = 1;
constexpr std::string_view Trailer = "end ";
// Stamps of FAT file systems step by 2 s; a file changed this close to the run's start may
// change again within the stamp it was scanned with.
constexpr std::int64_t CoarsestStamp = std::int64_t{2'000'000'000};

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325U;  // FNV-1a, 64 bits
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3U;
  }
  return hash;
}

constexpr std::string_view HexDigits = "0123456789abcdef";

// A path with its tabs, line ends, "%" and other control bytes as %XX, so that any name fits in
// one field of one line.
std::string EscapedPath(std::string_view path) {
  std::string escaped;
  escaped.reserve(path.size());
  for (const char byte : path) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20U || value == '%' || value == 0x7FU) {
      escaped += '%';
      escaped += HexDigits[value >> 4U];
      escaped += HexDigits[value & 0x0FU];
    } else {
      escaped += byte;
    }
  }
  return escaped;
}

std::optional<unsigned> HexValue(char digit) {
  const std::size_t at = HexDigits.find(digit);
  return at == std::string_view::npos ? std::nullopt : std::optional<unsigned>(at);
}

std::optional<std::string> UnescapedPath(std::string_view escaped) {
  if (escaped.find('%') == std::string_view::npos) {
    return std::string{escaped};
  }
  std::string path;
  path.reserve(escaped.size());
  for (std::size_t at = 0; at < escaped.size(); ++at) {
    if (escaped[at] != '%') {
      path += escaped[at];
      continue;
    }
    if (at + 2 >= escaped.size()) {
      return std::nullopt;
    }
    const auto high = HexValue(escaped[at + 1]);
    const auto low = HexValue(escaped[at + 2]);
    if (!high || !low) {
      return std::nullopt;
    }
    path += static_cast<char>((*high << 4U) | *low);
    at += 2;
  }
  return path;
}

template <typename Number>
bool ParsedNumber(std::string_view text, Number& value) {
  const char* const end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return !text.empty() && failure == std::errc{} && stop == end;
}

// Splits a line at its tabs.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

std::optional<std::pair<std::string, KeptVerdict>> ParsedRecord(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != 9 || (fields[0] != "m" && fields[0] != "c")) {
    return std::nullopt;
  }
  KeptVerdict kept;
  kept.verdict = fields[0] == "m" ? Verdict::Macros : Verdict::Clean;
  if (!ParsedNumber(fields[1], kept.stamp.size) || !ParsedNumber(fields[2], kept.stamp.modified) ||
      !ParsedNumber(fields[3], kept.stamp.changed) || !ParsedNumber(fields[4], kept.stamp.volume) ||
      !ParsedNumber(fields[5], kept.stamp.fileId)) {
    return std::nullopt;
  }
  if (fields[6] != "-") {
    std::uint64_t offset = 0;
    if (!ParsedNumber(fields[6], offset)) {
      return std::nullopt;
    }
    kept.markerOffset = offset;
  }
  if ((kept.verdict == Verdict::Macros) != kept.markerOffset.has_value()) {
    return std::nullopt;
  }
  if (fields[7] != "-") {
    if (fields[7].size() != 64) {
      return std::nullopt;
    }
    std::array<unsigned char, 32> digest{};
    for (std::size_t index = 0; index < digest.size(); ++index) {
      const auto high = HexValue(fields[7][2 * index]);
      const auto low = HexValue(fields[7][2 * index + 1]);
      if (!high || !low) {
        return std::nullopt;
      }
      digest[index] = static_cast<unsigned char>((*high << 4U) | *low);
    }
    kept.sha256 = digest;
  }
  std::optional<std::string> path = UnescapedPath(fields[8]);
  if (!path || path->empty()) {
    return std::nullopt;
  }
  return std::pair{std::move(*path), kept};
}

std::filesystem::path SystemPath(const std::string& path) {
  return {std::u8string(path.begin(), path.end())};
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ScanState ScanState::Load(const std::string& path, std::string& warning) {
  ScanState state;
  state.runStarted_ = NowNanoseconds();
  warning.clear();
  std::error_code failure;
  if (!std::filesystem::exists(SystemPath(path), failure) && !failure) {
    return state;  // the first run with this state
  }
  std::ifstream in(SystemPath(path), std::ios::binary | std::ios::ate);
  std::string text;
  if (in) {
    text.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
  }
  if (!in) {
    warning = "it cannot be read";
    return state;
  }
  const std::string expectedHeader = std::string{Header} + " " + std::to_string(Version) + "\n";
  if (text.rfind(std::string{Header} + " ", 0) != 0) {
    warning = "it is no state file of vbascan";
    return state;
  }
  if (text.rfind(expectedHeader, 0) != 0) {
    warning = "it was written by another version of vbascan";
    return state;
  }
  // The trailer is the last line; it covers every byte before it.
  const std::size_t trailerStart = text.rfind(std::string{"\n"} + std::string{Trailer});
  std::uint64_t count = 0;
  std::uint64_t checksum = 0;
  bool whole = false;
  if (trailerStart != std::string::npos && !text.empty() && text.back() == '\n') {
    const std::string_view trailer =
        std::string_view{text}.substr(trailerStart + 1 + Trailer.size());
    const std::vector<std::string_view> fields = Fields(trailer.substr(0, trailer.size() - 1));
    whole = fields.size() == 2 && ParsedNumber(fields[0], count) &&
            ParsedNumber(fields[1], checksum) &&
            Checksum(std::string_view{text}.substr(0, trailerStart + 1)) == checksum;
  }
  std::unordered_map<std::string, KeptVerdict> kept;
  if (whole) {
    kept.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, text.size() / 16)));
    std::string_view body = std::string_view{text}.substr(
        expectedHeader.size(),
        trailerStart + 1 - std::min(trailerStart + 1, expectedHeader.size()));
    while (whole && !body.empty()) {
      const std::size_t end = body.find('\n');
      auto record = ParsedRecord(body.substr(0, end));
      body.remove_prefix(end + 1);
      whole = record && kept.insert(std::move(*record)).second;
    }
    whole = whole && kept.size() == count;
  }
  if (!whole) {
    warning = "it is damaged";
    return state;
  }
  state.kept_ = std::move(kept);
  return state;
}

const KeptVerdict* ScanState::Find(const std::string& path) const {
  const auto found = kept_.find(path);
  return found == kept_.end() ? nullptr : &found->second;
}

void ScanState::Record(const FileResult& result) {
  if (!result.stamp || (result.verdict != Verdict::Macros && result.verdict != Verdict::Clean) ||
      result.path.empty()) {
    return;
  }
  const std::int64_t settled = runStarted_ - CoarsestStamp;
  if (result.stamp->modified >= settled || result.stamp->changed >= settled) {
    return;
  }
  recorded_.emplace_back(
      result.path, KeptVerdict{*result.stamp, result.verdict, result.markerOffset, result.sha256});
}

void ScanState::Save(const std::string& path) const {
  std::string text = std::string{Header} + " " + std::to_string(Version) + "\n";
  std::size_t count = 0;
  for (const auto& [name, kept] : recorded_) {
    std::string digest = "-";
    if (kept.sha256) {
      digest.clear();
      for (const unsigned char byte : *kept.sha256) {
        digest += HexDigits[byte >> 4U];
        digest += HexDigits[byte & 0x0FU];
      }
    }
    text += (kept.verdict == Verdict::Macros ? "m\t" : "c\t") + std::to_string(kept.stamp.size) +
            "\t" + std::to_string(kept.stamp.modified) + "\t" + std::to_string(kept.stamp.changed) +
            "\t" + std::to_string(kept.stamp.volume) + "\t" + std::to_string(kept.stamp.fileId) +
            "\t" + (kept.markerOffset ? std::to_string(*kept.markerOffset) : "-") + "\t" + digest +
            "\t" + EscapedPath(name) + "\n";
    ++count;
  }
  text +=
      std::string{Trailer} + std::to_string(count) + "\t" + std::to_string(Checksum(text)) + "\n";

  // A name of its own beside the state, so that two runs never write into one new file.
  std::random_device random;
  const std::filesystem::path target = SystemPath(path);
  std::filesystem::path fresh = target;
  fresh += ".new-" + std::to_string(random()) + std::to_string(random());
  {
    errno = 0;
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) ||
        !out.flush()) {
      const int reason = errno != 0 ? errno : EIO;
      out.close();
      std::error_code ignored;
      std::filesystem::remove(fresh, ignored);
      throw std::system_error(reason, std::generic_category(),
                              "the new state could not be written");
    }
  }
  std::error_code failure;
  std::filesystem::rename(fresh, target, failure);
  if (failure) {
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    throw std::system_error(failure, "the new state could not take the old one's place");
  }
}
