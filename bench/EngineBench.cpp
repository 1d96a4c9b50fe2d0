// The marker search in memory, plain and at the seven shifts of a 2000 drawing, on the inputs that
// decide its speed: random bytes, and bytes built against each step of the search. Each
// implementation the processor runs is measured.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "scan/Marker.h"
#include "scan/MarkerSearch.h"
#include "scan/dwg/Shifted2000.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::size_t BlockSize = std::size_t{256} * 1024;

Bytes RandomBytes() {
  std::mt19937_64 random(7);
  Bytes bytes(BlockSize);
  for (auto& byte : bytes) {
    byte = static_cast<unsigned char>(random());
  }
  return bytes;
}

Bytes Repeated(const Bytes& piece) {
  Bytes bytes;
  while (bytes.size() < BlockSize) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  bytes.resize(BlockSize);
  return bytes;
}

Bytes NearMiss() {
  // The marker with a middle byte wrong, every 21 bytes: its first and last bytes always match.
  Bytes piece(VbaProjectMarker.begin(), VbaProjectMarker.end());
  piece[10] = 0x51;
  return Repeated(piece);
}

void Search(benchmark::State& state, const MarkerFinder& finder, const Bytes& bytes) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(finder.find(bytes, 0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The marker at each shift with one middle bit wrong, every 22 bytes: every probe matches.
Bytes ShiftedNearMiss() {
  Bytes piece(23, 0);
  Bytes marker(VbaProjectMarker.begin(), VbaProjectMarker.end());
  marker[10] ^= 0x01;
  for (unsigned shift = 1; shift < 8; ++shift) {
    Bytes shifted(marker.size() + 1, 0);
    for (std::size_t index = 0; index < marker.size(); ++index) {
      shifted[index] |= static_cast<unsigned char>(marker[index] >> shift);
      shifted[index + 1] |= static_cast<unsigned char>(marker[index] << (8 - shift));
    }
    piece.insert(piece.end(), shifted.begin(), shifted.end());
  }
  return Repeated(piece);
}

void SearchShifted(benchmark::State& state, const ShiftedMarkerFinder& finder, const Bytes& bytes) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(finder.find(bytes, 0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

const bool Registered = [] {
  const struct {
    const char* name;
    Bytes bytes;
  } inputs[] = {
      {"random", RandomBytes()},
      {"56-00-repeated", Repeated({0x56, 0x00})},
      {"56-repeated", Repeated({0x56})},
      {"marker-prefix-repeated",
       Repeated(Bytes(VbaProjectMarker.begin(), VbaProjectMarker.end() - 1))},
      {"near-miss-every-21-bytes", NearMiss()},
  };
  for (const MarkerFinder& finder : AvailableMarkerFinders()) {
    for (const auto& input : inputs) {
      benchmark::RegisterBenchmark((std::string(finder.name) + "/" + input.name).c_str(), Search,
                                   finder, input.bytes);
    }
  }
  // The search of a 2000 drawing at the seven shifts, run only where the plain one found none.
  const struct {
    const char* name;
    Bytes bytes;
  } shiftedInputs[] = {
      {"random", RandomBytes()},
      {"zeros", Bytes(BlockSize, 0)},
      {"shifted-near-miss", ShiftedNearMiss()},
  };
  for (const ShiftedMarkerFinder& finder : AvailableShiftedMarkerFinders()) {
    for (const auto& input : shiftedInputs) {
      benchmark::RegisterBenchmark(
          ("shifted-" + std::string(finder.name) + "/" + input.name).c_str(), SearchShifted, finder,
          input.bytes);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
