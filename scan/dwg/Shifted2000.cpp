// The search for the marker at any bit of a 2000-format drawing, and the realigning of the
// project found there.
#include "scan/dwg/Shifted2000.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <typeinfo>

#include "scan/BlockReader.h"
#include "scan/EInOutError.h"
#include "scan/Marker.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t MarkerLength = VbaProjectMarker.size();
// A shifted marker's 168 bits cover 22 bytes: a partial byte, 20 whole ones, a partial byte.
constexpr std::size_t InnerLength = MarkerLength - 1;
constexpr std::size_t ShiftedLength = MarkerLength + 1;
constexpr unsigned Shifts = 7;

// The bytes the marker makes at one shift, and two of its whole bytes that the fast search tries
// first.
struct ShiftPattern {
  unsigned shift = 0;
  unsigned char headMask = 0;  // the low bits of the first byte that the marker fills
  unsigned char head = 0;
  std::array<unsigned char, InnerLength> inner{};
  unsigned char tailMask = 0;  // the high bits of the last byte that the marker fills
  unsigned char tail = 0;
  std::size_t firstProbe = 0;  // indexes into `inner`
  std::size_t lastProbe = 0;
};

// The probes, two inner bytes a shift: at shifts 1 and 2 two odd ones, which hold a character's
// high bits, at 3 to 7 two even ones, its low bits moved up. At every shift they lie between 10
// and C0: none is 00, FF or a small number, which abound in a drawing's data. Four places in all,
// so that the vector search loads each place once for the seven shifts.
constexpr unsigned LastHighBitsShift = 2;
constexpr std::size_t HighFirstProbe = 1;
constexpr std::size_t HighLastProbe = 19;
constexpr std::size_t LowFirstProbe = 0;
constexpr std::size_t LowLastProbe = 16;

// Made from the marker when first asked for, so that no shifted marker is among the program's
// constants either.
const std::array<ShiftPattern, Shifts>& Patterns() {
  static const std::array<ShiftPattern, Shifts> patterns = [] {
    const unsigned char* marker = VbaProjectMarker.data();
    std::array<ShiftPattern, Shifts> made{};
    for (unsigned shift = 1; shift <= Shifts; ++shift) {
      ShiftPattern& pattern = made[shift - 1];
      pattern.shift = shift;
      pattern.headMask = static_cast<unsigned char>(0xFFU >> shift);
      pattern.head = static_cast<unsigned char>(static_cast<unsigned>(marker[0]) >> shift);
      for (std::size_t index = 0; index < InnerLength; ++index) {
        pattern.inner[index] =
            static_cast<unsigned char>((static_cast<unsigned>(marker[index]) << (8U - shift)) |
                                       (static_cast<unsigned>(marker[index + 1]) >> shift));
      }
      pattern.tailMask = static_cast<unsigned char>(0xFFU << (8U - shift));
      pattern.tail = static_cast<unsigned char>(static_cast<unsigned>(marker[MarkerLength - 1])
                                                << (8U - shift));
      const bool high = shift <= LastHighBitsShift;
      pattern.firstProbe = high ? HighFirstProbe : LowFirstProbe;
      pattern.lastProbe = high ? HighLastProbe : LowLastProbe;
    }
    return made;
  }();
  return patterns;
}

// Whether the marker at `pattern`'s shift covers the 22 bytes from `start`.
bool ShiftedAt(const unsigned char* start, const ShiftPattern& pattern) {
  return (start[0] & pattern.headMask) == pattern.head &&
         std::memcmp(start + 1, pattern.inner.data(), InnerLength) == 0 &&
         (start[ShiftedLength - 1] & pattern.tailMask) == pattern.tail;
}

// The lowest shift at which a marker begins in the byte at `start`, if any.
std::optional<ShiftedMarker> AnyShiftAt(const unsigned char* base, std::size_t start) {
  for (const ShiftPattern& pattern : Patterns()) {
    if (ShiftedAt(base + start, pattern)) {
      return ShiftedMarker{start, pattern.shift};
    }
  }
  return std::nullopt;
}

// Byte by byte, the probes first: right on every processor.
std::optional<ShiftedMarker> FindShiftedPortable(std::span<const unsigned char> data,
                                                 std::size_t from) {
  // Guard: no room for a whole shifted marker.
  if (data.size() < ShiftedLength || from > data.size() - ShiftedLength) {
    return std::nullopt;
  }
  const unsigned char* base = data.data();
  const auto& patterns = Patterns();
  for (std::size_t start = from; start + ShiftedLength <= data.size(); ++start) {
    const unsigned char* inner = base + start + 1;
    for (const ShiftPattern& pattern : patterns) {
      if (inner[pattern.firstProbe] == pattern.inner[pattern.firstProbe] &&
          inner[pattern.lastProbe] == pattern.inner[pattern.lastProbe] &&
          ShiftedAt(base + start, pattern)) {
        return ShiftedMarker{start, pattern.shift};
      }
    }
  }
  return std::nullopt;
}

#if defined(__x86_64__)

// The first start in `bits` (bit i stands for the start stepStart + i) where a marker begins.
std::optional<ShiftedMarker> CheckShiftedCandidates(const unsigned char* base,
                                                    std::size_t stepStart, std::uint64_t bits) {
  while (bits != 0) {
    const auto offset = static_cast<std::size_t>(std::countr_zero(bits));
    if (auto found = AnyShiftAt(base, stepStart + offset)) {
      return found;
    }
    bits &= bits - 1;
  }
  return std::nullopt;
}

// 16 starts a vector, each start tried at the seven shifts: SSE2 is on every x86-64 processor.
std::optional<ShiftedMarker> FindShiftedSse2(std::span<const unsigned char> data,
                                             std::size_t from) {
  if (data.size() < ShiftedLength || from > data.size() - ShiftedLength) {
    return std::nullopt;
  }
  constexpr std::size_t StepStarts = 16;
  const unsigned char* base = data.data();
  const std::size_t startsEnd = data.size() - ShiftedLength + 1;
  const auto& patterns = Patterns();
  // Plain arrays: a std::array of vectors would lose their alignment attribute.
  __m128i firsts[Shifts];  // NOLINT(modernize-avoid-c-arrays)
  __m128i lasts[Shifts];   // NOLINT(modernize-avoid-c-arrays)
  for (std::size_t index = 0; index < Shifts; ++index) {
    const ShiftPattern& pattern = patterns[index];
    firsts[index] = _mm_set1_epi8(static_cast<char>(pattern.inner[pattern.firstProbe]));
    lasts[index] = _mm_set1_epi8(static_cast<char>(pattern.inner[pattern.lastProbe]));
  }
  std::size_t start = from;
  for (; start + StepStarts <= startsEnd; start += StepStarts) {
    const unsigned char* inner = base + start + 1;
    const auto load = [inner](std::size_t probe) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner + probe));
    };
    const __m128i highFirst = load(HighFirstProbe);
    const __m128i highLast = load(HighLastProbe);
    const __m128i lowFirst = load(LowFirstProbe);
    const __m128i lowLast = load(LowLastProbe);
    __m128i any = _mm_setzero_si128();
    for (std::size_t index = 0; index < Shifts; ++index) {
      const bool high = index < LastHighBitsShift;
      any = _mm_or_si128(any,
                         _mm_and_si128(_mm_cmpeq_epi8(high ? highFirst : lowFirst, firsts[index]),
                                       _mm_cmpeq_epi8(high ? highLast : lowLast, lasts[index])));
    }
    // Most steps hold no candidate: one test decides that.
    const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(any));
    if (bits == 0) {
      continue;
    }
    if (auto found = CheckShiftedCandidates(base, start, bits)) {
      return found;
    }
  }
  // Fewer starts than one step remain.
  return FindShiftedPortable(data, start);
}

// 32 starts a vector, on processors that have AVX2.
__attribute__((target("avx2"))) std::optional<ShiftedMarker> FindShiftedAvx2(
    std::span<const unsigned char> data, std::size_t from) {
  if (data.size() < ShiftedLength || from > data.size() - ShiftedLength) {
    return std::nullopt;
  }
  constexpr std::size_t StepStarts = 32;
  const unsigned char* base = data.data();
  const std::size_t startsEnd = data.size() - ShiftedLength + 1;
  const auto& patterns = Patterns();
  // Plain arrays: a std::array of vectors would lose their alignment attribute.
  __m256i firsts[Shifts];  // NOLINT(modernize-avoid-c-arrays)
  __m256i lasts[Shifts];   // NOLINT(modernize-avoid-c-arrays)
  for (std::size_t index = 0; index < Shifts; ++index) {
    const ShiftPattern& pattern = patterns[index];
    firsts[index] = _mm256_set1_epi8(static_cast<char>(pattern.inner[pattern.firstProbe]));
    lasts[index] = _mm256_set1_epi8(static_cast<char>(pattern.inner[pattern.lastProbe]));
  }
  std::size_t start = from;
  for (; start + StepStarts <= startsEnd; start += StepStarts) {
    const unsigned char* inner = base + start + 1;
    const auto load = [inner](std::size_t probe) __attribute__((target("avx2"))) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inner + probe));
    };
    const __m256i highFirst = load(HighFirstProbe);
    const __m256i highLast = load(HighLastProbe);
    const __m256i lowFirst = load(LowFirstProbe);
    const __m256i lowLast = load(LowLastProbe);
    __m256i any = _mm256_setzero_si256();
    for (std::size_t index = 0; index < Shifts; ++index) {
      const bool high = index < LastHighBitsShift;
      any = _mm256_or_si256(
          any, _mm256_and_si256(_mm256_cmpeq_epi8(high ? highFirst : lowFirst, firsts[index]),
                                _mm256_cmpeq_epi8(high ? highLast : lowLast, lasts[index])));
    }
    // Most steps hold no candidate: one test decides that.
    if (_mm256_testz_si256(any, any) != 0) {
      continue;
    }
    const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(any));
    if (auto found = CheckShiftedCandidates(base, start, bits)) {
      return found;
    }
  }
  // Fewer starts than one step remain.
  return FindShiftedSse2(data, start);
}

std::vector<ShiftedMarkerFinder> DetectShiftedFinders() {
  std::vector<ShiftedMarkerFinder> finders;
  if (__builtin_cpu_supports("avx2")) {
    finders.push_back({"avx2", FindShiftedAvx2});
  }
  finders.push_back({"sse2", FindShiftedSse2});
  finders.push_back({"portable", FindShiftedPortable});
  return finders;
}

#else

std::vector<ShiftedMarkerFinder> DetectShiftedFinders() {
  return {{"portable", FindShiftedPortable}};
}

#endif

// Reads `into` whole from `offset` of `file`, counting in `got` the bytes that came: fewer where
// the file ends there; a failed read raises with `got` telling how far it came.
void ReadWhole(os::ByteSource& file, std::uint64_t offset, std::span<unsigned char> into,
               std::size_t& got) {
  got = 0;
  while (got < into.size()) {
    const std::size_t now = file.ReadAt(offset + got, into.subspan(got));
    if (now == 0) {
      return;
    }
    got += now;
  }
}

// The bytes around the marker whose first bit is bit `shift` of byte `at` of the file, realigned.
// The marker was seen: where the window cannot be read whole, the project holds what came and a
// problem says why, unless what came does not reach past the marker.
HiddenProject RealignedProject(os::ByteSource& file, std::uint64_t size, std::uint64_t at,
                               unsigned shift, const Shifted2000Reading& reading) {
  HiddenProject project;
  project.container = "object data " + std::to_string(shift) + " bits off byte boundaries";
  const std::uint64_t start = at > reading.before ? at - reading.before : 0;
  const std::uint64_t end =
      std::min<std::uint64_t>(size, at + std::max<std::size_t>(reading.after, ShiftedLength));
  project.storedAt = start;
  project.markerOffset = at - start;
  project.bytes.resize(static_cast<std::size_t>(end - start));
  const std::uint64_t markerEnd = at + ShiftedLength;
  std::size_t got = 0;
  try {
    ReadWhole(file, start, project.bytes, got);
  } catch (const EInOutError& error) {
    // A failure of another kind (a stop its caller asked for) is not the file's: it passes on.
    if (typeid(error) != typeid(EInOutError) || start + got < markerEnd) {
      throw;
    }
    project.problems.push_back("the drawing could not be read past offset " +
                               std::to_string(start + got) + ": " + error.what());
  }
  if (got < project.bytes.size()) {
    if (start + got < markerEnd) {
      // The marker was read a moment ago: the file shrank or fails under the reader.
      RaiseShortReadFailure(file, start + got, std::span(project.bytes).subspan(got));
    }
    if (project.problems.empty()) {
      project.problems.push_back("the drawing ended at offset " + std::to_string(start + got) +
                                 ", short of its size");
    }
    project.bytes.resize(got);
  }
  Realign(project.bytes, shift);
  return project;
}

bool Recognises(std::span<const unsigned char> firstBytes) {
  constexpr std::string_view Version = "AC1015";
  return firstBytes.size() >= Version.size() &&
         std::equal(Version.begin(), Version.end(), firstBytes.begin());
}

std::optional<HiddenProject> Find(os::ByteSource& file, std::uint64_t size,
                                  std::span<const unsigned char> /*firstBytes*/) {
  return FindShifted2000Project(file, size, Shifted2000Reading{});
}

}  // namespace

std::span<const ShiftedMarkerFinder> AvailableShiftedMarkerFinders() {
  static const std::vector<ShiftedMarkerFinder> finders = DetectShiftedFinders();
  return finders;
}

std::optional<ShiftedMarker> FindShiftedMarker(std::span<const unsigned char> data,
                                               std::size_t from) {
  static const auto best = AvailableShiftedMarkerFinders().front().find;
  return best(data, from);
}

void Realign(std::vector<unsigned char>& bytes, unsigned shift) {
  if (shift == 0 || bytes.empty()) {
    return;
  }
  // Each byte takes its low bits from the next one, which is realigned after it.
  for (std::size_t index = 0; index + 1 < bytes.size(); ++index) {
    bytes[index] =
        static_cast<unsigned char>((static_cast<unsigned>(bytes[index]) << shift) |
                                   (static_cast<unsigned>(bytes[index + 1]) >> (8U - shift)));
  }
  bytes.pop_back();
}

std::optional<HiddenProject> FindShifted2000Project(os::ByteSource& file, std::uint64_t size,
                                                    const Shifted2000Reading& reading) {
  // Each block is searched after the last ShiftedLength - 1 bytes of the one before, so that a
  // marker across blocks is found: no start among those carried bytes was searched yet.
  constexpr std::size_t Carried = ShiftedLength - 1;
  const std::size_t blockSize = std::max<std::size_t>(reading.blockSize, 1);
  std::vector<unsigned char> buffer(Carried + blockSize);
  std::size_t held = 0;  // bytes at the buffer's front, the end of what was read before
  for (std::uint64_t position = 0; position < size;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size - position));
    const std::span<unsigned char> into(buffer.data() + held, wanted);
    std::size_t got = 0;
    // A marker among the bytes that came before a read failed counts, as in the plain scan.
    const auto foundIn = [&]() -> std::optional<HiddenProject> {
      if (const auto found = FindShiftedMarker(std::span(buffer.data(), held + got))) {
        const std::uint64_t at = position - held + found->at;
        return RealignedProject(file, size, at, found->shift, reading);
      }
      return std::nullopt;
    };
    try {
      ReadWhole(file, position, into, got);
    } catch (const EInOutError&) {
      if (auto project = foundIn()) {
        return project;
      }
      throw;
    }
    if (auto project = foundIn()) {
      return project;
    }
    const std::span<const unsigned char> searched(buffer.data(), held + got);
    if (got < wanted) {
      // The file shrank or failed under the reader: what it holds beyond is unseen.
      RaiseShortReadFailure(file, position + got, into.subspan(got));
    }
    position += got;
    held = std::min(Carried, searched.size());
    std::memmove(buffer.data(), searched.data() + searched.size() - held, held);
  }
  return std::nullopt;
}

const HiddenFormat Shifted2000Format{"2000 drawing", Recognises, Find};
