// The marker search: a fast jump to the positions whose first and last bytes match the marker's,
// then an exact comparison of the whole marker there.
#include "MarkerSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Marker.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t MarkerLength = VbaProjectMarker.size();
constexpr unsigned char FirstByte = VbaProjectMarker.front();
constexpr unsigned char LastByte = VbaProjectMarker.back();
// The first byte occurs in the marker only in first place (the name holds it once, and the high
// bytes are 00); the matcher's state relies on it.
static_assert(FirstByte != 0 &&
              ProjectMarker::Name.find(static_cast<char>(FirstByte), 1) == std::string_view::npos);

// `marker` is VbaProjectMarker.data(), asked for once a search.
bool MarkerAt(const unsigned char* start, const unsigned char* marker) {
  return std::memcmp(start, marker, MarkerLength) == 0;
}

// Byte by byte with memchr between candidates: right on every processor, fast on most inputs.
std::size_t FindMarkerPortable(std::span<const unsigned char> data, std::size_t from) {
  // Guard: no room for a whole marker.
  if (data.size() < MarkerLength || from > data.size() - MarkerLength) {
    return NoMarker;
  }
  const unsigned char* base = data.data();
  const unsigned char* marker = VbaProjectMarker.data();
  const std::size_t lastStart = data.size() - MarkerLength;
  for (std::size_t start = from; start <= lastStart; ++start) {
    // Jump to the next first byte of the marker.
    const void* hit = std::memchr(base + start, FirstByte, lastStart - start + 1);
    if (hit == nullptr) {
      return NoMarker;
    }
    start = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - base);
    // Compare the whole marker there.
    if (base[start + MarkerLength - 1] == LastByte && MarkerAt(base + start, marker)) {
      return start;
    }
  }
  return NoMarker;
}

#if defined(__x86_64__)

// The first candidate in `bits` (bit i stands for the start stepStart + i) that holds the whole
// marker, or NoMarker.
template <typename CandidateMask>
std::size_t CheckCandidates(const unsigned char* step, std::size_t stepStart, CandidateMask bits,
                            const unsigned char* marker) {
  while (bits != 0) {
    const auto offset = static_cast<std::size_t>(std::countr_zero(bits));
    if (MarkerAt(step + offset, marker)) {
      return stepStart + offset;
    }
    bits &= bits - 1;
  }
  return NoMarker;
}

// 16 starts per vector, 64 per step: SSE2 is on every x86-64 processor.
std::size_t FindMarkerSse2(std::span<const unsigned char> data, std::size_t from) {
  if (data.size() < MarkerLength || from > data.size() - MarkerLength) {
    return NoMarker;
  }
  constexpr std::size_t StepStarts = 64;
  const unsigned char* base = data.data();
  const unsigned char* marker = VbaProjectMarker.data();
  const std::size_t startsEnd = data.size() - MarkerLength + 1;
  const __m128i first = _mm_set1_epi8(static_cast<char>(FirstByte));
  const __m128i last = _mm_set1_epi8(static_cast<char>(LastByte));
  const auto candidates = [&](const unsigned char* starts) {
    const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts));
    const __m128i lasts =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + MarkerLength - 1));
    return _mm_and_si128(_mm_cmpeq_epi8(firsts, first), _mm_cmpeq_epi8(lasts, last));
  };
  std::size_t start = from;
  for (; start + StepStarts <= startsEnd; start += StepStarts) {
    const unsigned char* step = base + start;
    const __m128i c0 = candidates(step);
    const __m128i c1 = candidates(step + 16);
    const __m128i c2 = candidates(step + 32);
    const __m128i c3 = candidates(step + 48);
    // Most steps hold no candidate: one test decides that.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3))) == 0) {
      continue;
    }
    const auto mask = [](__m128i c) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c)));
    };
    const std::uint64_t bits = mask(c0) | mask(c1) << 16 | mask(c2) << 32 | mask(c3) << 48;
    if (const std::size_t found = CheckCandidates(step, start, bits, marker); found != NoMarker) {
      return found;
    }
  }
  // Fewer starts than one step remain.
  return FindMarkerPortable(data, start);
}

// 32 starts per vector, 128 per step, on processors that have AVX2.
__attribute__((target("avx2"))) std::size_t FindMarkerAvx2(std::span<const unsigned char> data,
                                                           std::size_t from) {
  if (data.size() < MarkerLength || from > data.size() - MarkerLength) {
    return NoMarker;
  }
  constexpr std::size_t StepStarts = 128;
  const unsigned char* base = data.data();
  const unsigned char* marker = VbaProjectMarker.data();
  const std::size_t startsEnd = data.size() - MarkerLength + 1;
  const __m256i first = _mm256_set1_epi8(static_cast<char>(FirstByte));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(LastByte));
  const auto candidates = [&](const unsigned char* starts) __attribute__((target("avx2"))) {
    const __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts));
    const __m256i lasts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + MarkerLength - 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first), _mm256_cmpeq_epi8(lasts, last));
  };
  std::size_t start = from;
  for (; start + StepStarts <= startsEnd; start += StepStarts) {
    const unsigned char* step = base + start;
    const __m256i c0 = candidates(step);
    const __m256i c1 = candidates(step + 32);
    const __m256i c2 = candidates(step + 64);
    const __m256i c3 = candidates(step + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(c0, c1), _mm256_or_si256(c2, c3));
    // Most steps hold no candidate: one test decides that.
    if (_mm256_testz_si256(any, any) != 0) {
      continue;
    }
    const auto mask = [](__m256i c) __attribute__((target("avx2"))) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(c)));
    };
    const std::uint64_t low = mask(c0) | mask(c1) << 32;
    const std::uint64_t high = mask(c2) | mask(c3) << 32;
    if (const std::size_t found = CheckCandidates(step, start, low, marker); found != NoMarker) {
      return found;
    }
    if (const std::size_t found = CheckCandidates(step + 64, start + 64, high, marker);
        found != NoMarker) {
      return found;
    }
  }
  // Fewer starts than one step remain.
  return FindMarkerSse2(data, start);
}

std::vector<MarkerFinder> DetectMarkerFinders() {
  std::vector<MarkerFinder> finders;
  if (__builtin_cpu_supports("avx2")) {
    finders.push_back({"avx2", FindMarkerAvx2});
  }
  finders.push_back({"sse2", FindMarkerSse2});
  finders.push_back({"portable", FindMarkerPortable});
  return finders;
}

#else

std::vector<MarkerFinder> DetectMarkerFinders() { return {{"portable", FindMarkerPortable}}; }

#endif

// The length of the longest end of `bytes` that is a beginning of the marker (0 to 20).
std::size_t MarkerPrefixAtEnd(std::span<const unsigned char> bytes) {
  // Such an end starts with the marker's first byte, which the rest of the marker does not hold,
  // so the last first byte among the final 20 bytes is the only place it can start.
  const std::size_t window = std::min(bytes.size(), MarkerLength - 1);
  for (std::size_t length = 1; length <= window; ++length) {
    const unsigned char* start = bytes.data() + bytes.size() - length;
    if (*start == FirstByte) {
      return std::memcmp(start, VbaProjectMarker.data(), length) == 0 ? length : 0;
    }
  }
  return 0;
}

}  // namespace

std::span<const MarkerFinder> AvailableMarkerFinders() {
  static const std::vector<MarkerFinder> finders = DetectMarkerFinders();
  return finders;
}

std::size_t FindMarker(std::span<const unsigned char> data, std::size_t from) {
  static const auto best = AvailableMarkerFinders().front().find;
  return best(data, from);
}

std::optional<std::size_t> MarkerMatcher::Feed(std::span<const unsigned char> block) {
  if (block.empty()) {
    return std::nullopt;
  }
  // Finish a partial match carried over from the previous blocks.
  if (matched_ > 0) {
    const std::size_t missing = MarkerLength - matched_;
    const std::size_t available = std::min(missing, block.size());
    if (std::memcmp(block.data(), VbaProjectMarker.data() + matched_, available) == 0) {
      if (available == missing) {
        matched_ = 0;
        return missing;
      }
      matched_ += available;
      return std::nullopt;
    }
    // It broke; no marker starts inside it, so the search below starts at the block's first byte.
    matched_ = 0;
  }
  // A marker wholly inside the block.
  if (const std::size_t start = FindMarker(block); start != NoMarker) {
    return start + MarkerLength;
  }
  // A marker that the next block may complete.
  matched_ = MarkerPrefixAtEnd(block);
  return std::nullopt;
}
