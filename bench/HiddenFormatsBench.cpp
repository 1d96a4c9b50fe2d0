// What a file that no reader of a format hiding the marker decodes pays for the readers: the
// choice among them from its first bytes, made once a scan found no marker.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>
#include <vector>

#include "scan/DrawingHeader.h"
#include "scan/hidden/HiddenProject.h"
#include "scan/os/ByteSource.h"

namespace {

// A file that must never be read: the choice is made from the first bytes alone.
class NoFile final : public os::ByteSource {
 public:
  std::optional<std::uint64_t> CurrentSize() override { return 1 << 20; }
  std::size_t ReadAt(std::uint64_t /*offset*/, std::span<unsigned char> /*into*/) override {
    std::abort();
  }
};

std::array<unsigned char, DrawingHeaderSize> FirstBytesOf(std::string_view start) {
  std::array<unsigned char, DrawingHeaderSize> bytes{};
  std::copy(start.begin(), start.end(), bytes.begin());
  return bytes;
}

void FindHiddenProjectIn(benchmark::State& state, std::string_view start) {
  const auto firstBytes = FirstBytesOf(start);
  NoFile file;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindHiddenProject(file, 1 << 20, firstBytes));
  }
}

BENCHMARK_CAPTURE(FindHiddenProjectIn, random, "\x9c\x12\xfe\x01");
BENCHMARK_CAPTURE(FindHiddenProjectIn, text, "line of text\n");
BENCHMARK_CAPTURE(FindHiddenProjectIn, drawing2004, std::string_view("AC1018\0\0\0\0\0", 11));
BENCHMARK_CAPTURE(FindHiddenProjectIn, drawing2010, std::string_view("AC1024\0\0\0\0\0", 11));

}  // namespace

BENCHMARK_MAIN();
