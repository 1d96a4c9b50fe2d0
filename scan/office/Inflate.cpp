// zlib's inflate over a file's range, read in pieces, to a bound.
#include "scan/office/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "scan/BlockReader.h"

namespace office {

namespace {

// Input is read in pieces that grow from a small first one: telling a member's first bytes reads
// little of it.
constexpr std::size_t FirstInputPiece = 1024;
constexpr std::size_t InputPiece = std::size_t{64} * 1024;
constexpr std::size_t OutputPiece = std::size_t{256} * 1024;

// The stream's state, released on every way out.
class InflateStream {
 public:
  explicit InflateStream(Wrapping wrapping) {
    ok_ = inflateInit2(&stream_, wrapping == Wrapping::Raw ? -MAX_WBITS : MAX_WBITS) == Z_OK;
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream() {
    if (ok_) {
      inflateEnd(&stream_);
    }
  }
  [[nodiscard]] bool Ok() const { return ok_; }
  z_stream& Get() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

Inflated Inflate(os::ByteSource& file, std::uint64_t offset, std::uint64_t storedSize,
                 std::size_t limit, Wrapping wrapping) {
  Inflated result;
  InflateStream inflater(wrapping);
  if (!inflater.Ok()) {
    throw std::bad_alloc();
  }
  z_stream& stream = inflater.Get();
  std::array<unsigned char, InputPiece> input{};
  std::uint64_t consumed = 0;
  std::size_t inputPiece = FirstInputPiece;
  // One byte past the limit tells whether more would come.
  std::array<unsigned char, 1> probe{};
  for (;;) {
    if (stream.avail_in == 0 && consumed < storedSize) {
      const auto piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(inputPiece, storedSize - consumed));
      inputPiece = std::min(inputPiece * 2, InputPiece);
      ReadExactly(file, offset + consumed, std::span(input.data(), piece));
      consumed += piece;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(piece);
    }
    const std::size_t before = result.bytes.size();
    const bool full = before == limit;
    if (full) {
      stream.next_out = probe.data();
      stream.avail_out = 1;
    } else {
      const std::size_t room = std::min(OutputPiece, limit - before);
      result.bytes.resize(before + room);
      stream.next_out = result.bytes.data() + before;
      stream.avail_out = static_cast<uInt>(room);
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (full) {
      if (stream.avail_out == 0) {
        result.overLimit = true;
        break;
      }
    } else {
      result.bytes.resize(static_cast<std::size_t>(stream.next_out - result.bytes.data()));
    }
    if (status == Z_STREAM_END) {
      result.ended = true;
      break;
    }
    // Z_BUF_ERROR: no progress, which with valid data happens only once the input has run out.
    if (status != Z_OK) {
      result.damaged = true;
      break;
    }
  }
  return result;
}

}  // namespace office
