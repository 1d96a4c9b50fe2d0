// SHA-256 (FIPS 180-4) over bytes that come in pieces, for the digest that --hash reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;
  // How the blocks are compressed: with the processor's SHA instructions where it has them (x86),
  // else in portable code; the tests ask for each.
  enum class Compression { Fastest, Portable };

  explicit Sha256(Compression compression = Compression::Fastest);
  // Whether this processor has the SHA instructions that Compression::Fastest uses.
  static bool HasShaInstructions();
  // Adds the next bytes of the message.
  void Update(std::span<const unsigned char> bytes);
  // The digest of every byte added; the object is spent after it.
  Digest Finish();

 private:
  static constexpr std::size_t BlockSize = 64;
  // Compresses `count` whole blocks at `blocks` into the state.
  void Compress(const unsigned char* blocks, std::size_t count);

  bool shaInstructions_;
  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, BlockSize> pending_{};  // the bytes of a block not yet complete
  std::size_t pendingSize_ = 0;
  std::uint64_t messageBytes_ = 0;
};

// The digest in lower-case hexadecimal, as sha256sum prints it.
std::string HexDigest(const Sha256::Digest& digest);
