// Module sources converted from their code pages to UTF-8, as --inspect --source converts them:
// Japanese in 932 (pairs of bytes), Czech in 1250 and Vietnamese in 1258 (one byte a letter), and
// Japanese with a bad lead byte on every line, which takes the walk character by character.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "text/CodePage.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::size_t SourceSize = std::size_t{1} << 20;

Bytes Source(std::string_view line) {
  Bytes bytes;
  while (bytes.size() < SourceSize) {
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  return bytes;
}

void Convert(benchmark::State& state, const Bytes& bytes, unsigned codePage) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::Utf8FromCodePage(bytes, codePage));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

const bool Registered = [] {
  const struct {
    const char* name;
    unsigned codePage;
    Bytes bytes;
  } inputs[] = {
      {"932-japanese", 932, Source("s = \"\x93\xFA\x96\x7B\x8C\xEA\" ' \x93\xFA\x96\x7B\r\n")},
      {"932-bad-lead-byte", 932, Source("s = \"\x93\xFA\x96\x7B\x82]\" ' \x93\xFA\x96\x7B\r\n")},
      {"1250-czech", 1250, Source("' P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n")},
      {"1258-vietnamese", 1258, Source("' Ti\xEA\xECng Vi\xEA\xF2t\r\n")},
  };
  for (const auto& input : inputs) {
    benchmark::RegisterBenchmark(input.name, Convert, input.bytes, input.codePage);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
