// SHA-256 as FIPS 180-4 defines it: 64-byte blocks, a 64-round compression, the length padding.
#include "cli/run/Sha256.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VBATEST_SHA_INSTRUCTIONS 1
#endif

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> RoundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> InitialState{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

std::uint32_t BigEndianWord(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
         (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
}

// One block, as FIPS 180-4 computes it.
void CompressPortable(std::array<std::uint32_t, 8>& state, const unsigned char* block) {
  std::array<std::uint32_t, 64> schedule{};
  for (std::size_t index = 0; index < 16; ++index) {
    schedule[index] = BigEndianWord(block + 4 * index);
  }
  for (std::size_t index = 16; index < 64; ++index) {
    const std::uint32_t before15 = schedule[index - 15];
    const std::uint32_t before2 = schedule[index - 2];
    const std::uint32_t sigma0 =
        std::rotr(before15, 7) ^ std::rotr(before15, 18) ^ (before15 >> 3U);
    const std::uint32_t sigma1 = std::rotr(before2, 17) ^ std::rotr(before2, 19) ^ (before2 >> 10U);
    schedule[index] = schedule[index - 16] + sigma0 + schedule[index - 7] + sigma1;
  }
  auto [a, b, c, d, e, f, g, h] = state;
  for (std::size_t round = 0; round < 64; ++round) {
    const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t first = h + sum1 + choice + RoundConstants[round] + schedule[round];
    const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t second = sum0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + first;
    d = c;
    c = b;
    b = a;
    a = first + second;
  }
  const std::array<std::uint32_t, 8> worked{a, b, c, d, e, f, g, h};
  for (std::size_t index = 0; index < state.size(); ++index) {
    state[index] += worked[index];
  }
}

#ifdef VBATEST_SHA_INSTRUCTIONS
// Blocks with the SHA extensions: SHA256RNDS2 does two rounds on the state held as ABEF and CDGH,
// SHA256MSG1 and SHA256MSG2 extend the message schedule four words at a time.
__attribute__((target("sha,sse4.1"))) void CompressWithShaInstructions(
    std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count) {
  // Each word of the message is big-endian.
  const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // ABCD and EFGH into ABEF and CDGH, the two halves the instructions take.
  __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
  __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
  abcd = _mm_shuffle_epi32(abcd, 0xB1);  // CDAB
  efgh = _mm_shuffle_epi32(efgh, 0x1B);  // HGFE
  __m128i abef = _mm_alignr_epi8(abcd, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, abcd, 0xF0);
  for (std::size_t block = 0; block < count; ++block) {
    const unsigned char* const bytes = blocks + block * 64;
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    // Held in a struct: a vector type's attributes do not pass into std::array.
    struct Words {
      __m128i value;
    };
    std::array<Words, 16> schedule{};
    for (std::size_t group = 0; group < 16; ++group) {
      if (group < 4) {
        schedule[group].value = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * group)), byteOrder);
      } else {
        // W[t-16] + sigma0(W[t-15]), then + W[t-7], then + sigma1(W[t-2]).
        const __m128i sevenBefore =
            _mm_alignr_epi8(schedule[group - 1].value, schedule[group - 2].value, 4);
        const __m128i partial = _mm_add_epi32(
            _mm_sha256msg1_epu32(schedule[group - 4].value, schedule[group - 3].value),
            sevenBefore);
        schedule[group].value = _mm_sha256msg2_epu32(partial, schedule[group - 1].value);
      }
      const __m128i constants =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(RoundConstants.data() + 4 * group));
      const __m128i words = _mm_add_epi32(schedule[group].value, constants);
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(words, 0x0E));
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Back to ABCD and EFGH.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  abcd = _mm_blend_epi16(feba, dchg, 0xF0);
  efgh = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), abcd);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), efgh);
}
#endif

}  // namespace

bool Sha256::HasShaInstructions() {
#ifdef VBATEST_SHA_INSTRUCTIONS
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    return false;
  }
  constexpr unsigned Ssse3 = 1U << 9U;
  constexpr unsigned Sse41 = 1U << 19U;
  const bool vectors = (ecx & Ssse3) != 0 && (ecx & Sse41) != 0;
  constexpr unsigned Sha = 1U << 29U;
  return vectors && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & Sha) != 0;
#else
  return false;
#endif
}

Sha256::Sha256(Compression compression)
    : shaInstructions_(compression == Compression::Fastest && HasShaInstructions()),
      state_(InitialState) {}

void Sha256::Compress(const unsigned char* blocks, std::size_t count) {
#ifdef VBATEST_SHA_INSTRUCTIONS
  if (shaInstructions_) {
    CompressWithShaInstructions(state_, blocks, count);
    return;
  }
#endif
  for (std::size_t block = 0; block < count; ++block) {
    CompressPortable(state_, blocks + block * BlockSize);
  }
}

void Sha256::Update(std::span<const unsigned char> bytes) {
  messageBytes_ += bytes.size();
  // A block begun by earlier bytes is completed first.
  if (pendingSize_ > 0) {
    const std::size_t taken = std::min(BlockSize - pendingSize_, bytes.size());
    std::copy_n(bytes.begin(), taken, pending_.begin() + static_cast<std::ptrdiff_t>(pendingSize_));
    pendingSize_ += taken;
    bytes = bytes.subspan(taken);
    if (pendingSize_ < BlockSize) {
      return;
    }
    Compress(pending_.data(), 1);
    pendingSize_ = 0;
  }
  // Whole blocks straight from the input, the rest kept for later.
  const std::size_t whole = bytes.size() / BlockSize;
  Compress(bytes.data(), whole);
  bytes = bytes.subspan(whole * BlockSize);
  std::copy(bytes.begin(), bytes.end(), pending_.begin());
  pendingSize_ = bytes.size();
}

Sha256::Digest Sha256::Finish() {
  // A 1 bit, zeros up to 8 bytes before a block's end, then the length in bits, big-endian.
  const std::uint64_t messageBits = messageBytes_ * 8;
  std::array<unsigned char, 2 * BlockSize> padding{};
  padding[0] = 0x80;
  const std::size_t used = pendingSize_ + 1 + 8;
  const std::size_t paddingSize = 1 + ((BlockSize - used % BlockSize) % BlockSize) + 8;
  for (std::size_t index = 0; index < 8; ++index) {
    padding[paddingSize - 1 - index] = static_cast<unsigned char>(messageBits >> (8 * index));
  }
  Update(std::span(padding.data(), paddingSize));
  Digest digest{};
  for (std::size_t index = 0; index < state_.size(); ++index) {
    for (std::size_t byte = 0; byte < 4; ++byte) {
      digest[4 * index + byte] = static_cast<unsigned char>(state_[index] >> (24 - 8 * byte));
    }
  }
  return digest;
}

std::string HexDigest(const Sha256::Digest& digest) {
  constexpr const char* Digits = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (const unsigned char byte : digest) {
    text += Digits[byte >> 4U];
    text += Digits[byte & 0x0FU];
  }
  return text;
}
