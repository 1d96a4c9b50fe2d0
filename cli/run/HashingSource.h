// The SHA-256 of a scanned file, taken from the very bytes the scan reads, in the same read.
#pragma once

#include <cstdint>
#include <span>

#include "cli/run/Sha256.h"
#include "scan/os/ByteSource.h"

// Passes reads on to `inner` and hashes, in order, every byte they deliver from the first byte
// on. A stream's reads come in order; of a file's, a read that begins at or before the next byte
// to hash and ends past it adds the bytes past it, and a read elsewhere (--inspect going back to
// a project) is passed on unhashed. So a scan that reads a file front to back, one block after
// the other (not in stripes), is hashed as it goes, each byte read once.
class HashingSource final : public os::ByteSource {
 public:
  // `stream`: `inner` is read front to back, its offsets ignored.
  HashingSource(os::ByteSource& inner, bool stream) : inner_(inner), stream_(stream) {}

  std::optional<std::uint64_t> CurrentSize() override { return inner_.CurrentSize(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;
  std::optional<os::FileStamp> Stamp() override { return inner_.Stamp(); }

  // Reads on from the next byte to hash until a read returns none (after a scan that stopped at
  // the marker), with `buffer`. Raises EInOutError.
  void ReadRest(std::span<unsigned char> buffer);
  // The digest of every byte hashed; call once.
  Sha256::Digest Finish() { return digest_.Finish(); }
  // How many bytes were hashed, from the first.
  [[nodiscard]] std::uint64_t Hashed() const { return hashed_; }

 private:
  os::ByteSource& inner_;
  bool stream_;
  Sha256 digest_;
  std::uint64_t hashed_ = 0;
};
