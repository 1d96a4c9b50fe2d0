// The scan: front to back in blocks, or in stripes on several threads for large files.
#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "BlockReader.h"
#include "DrawingHeader.h"
#include "EInOutError.h"
#include "Marker.h"
#include "MarkerSearch.h"
#include "ScanDrawing.h"
#include "StripedScan.h"
#include "dxf/DxfProject.h"
#include "hidden/HiddenProject.h"

namespace {

constexpr std::size_t Overlap = VbaProjectMarker.size() - 1;

// The report of a scan that found the marker at `markerOffset`, having read up to its end.
ScanReport FoundAt(std::uint64_t markerOffset, std::optional<std::uint64_t> size,
                   const FirstBytes& firstBytes) {
  return {ScanOutcome::MarkerFound,
          markerOffset,
          markerOffset + VbaProjectMarker.size(),
          size,
          ReadDrawingHeader(firstBytes.Bytes()),
          std::nullopt};
}

// The most bytes of a stream kept for a look into them at its end, in pieces of KeptPiece.
constexpr std::size_t StreamKeptLimit = HiddenBytesLimit;
constexpr std::size_t KeptPiece = std::size_t{1} << 20U;

// A stream cannot be read again: where its first bytes name a format that hides the marker (an
// Office zip or compound file, a 2000 or 2007 drawing, a DXF drawing), its bytes are kept as they
// pass, in pieces (never copied all at once), up to StreamKeptLimit, for the format's reader to
// look into at the end. Every other stream keeps nothing. Where no memory is left to keep them,
// the scan goes on and only a look at the end fails.
class StreamKeep final : public os::ByteSource {
 public:
  void Take(const FirstBytes& firstBytes, std::span<const unsigned char> block) {
    if (state_ != State::Undecided && state_ != State::Keeping) {
      return;
    }
    if (size_ + block.size() > StreamKeptLimit) {
      Drop(State::Overflowed);
      return;
    }
    try {
      for (std::span<const unsigned char> rest = block; !rest.empty();) {
        if (blocks_.empty() || blocks_.back().size() == KeptPiece) {
          starts_.push_back(size_);
          blocks_.emplace_back().reserve(KeptPiece);
        }
        const std::size_t count = std::min(rest.size(), KeptPiece - blocks_.back().size());
        blocks_.back().insert(blocks_.back().end(), rest.begin(),
                              rest.begin() + static_cast<std::ptrdiff_t>(count));
        size_ += count;
        rest = rest.subspan(count);
      }
    } catch (const std::bad_alloc&) {
      Drop(State::OutOfMemory);
      return;
    }
    if (state_ == State::Undecided && firstBytes.Full()) {
      if (Named(firstBytes)) {
        state_ = State::Keeping;
      } else {
        Drop(State::Dropped);
      }
    }
  }
  // Whether the reader of the stream's format is to look into the bytes kept, once it has ended.
  // Raises FileTooLarge where there were more than the limit, std::bad_alloc where there was no
  // memory to keep them.
  [[nodiscard]] bool Kept(const FirstBytes& firstBytes) const {
    if (state_ == State::Overflowed) {
      throw EInOutError(FileTooLarge);
    }
    if (state_ == State::OutOfMemory) {
      throw std::bad_alloc();
    }
    return state_ == State::Keeping || (state_ == State::Undecided && Named(firstBytes));
  }

  std::optional<std::uint64_t> CurrentSize() override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override {
    std::size_t done = 0;
    // The block that holds `offset`: the last that starts at or before it.
    const auto after = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    for (std::size_t index = after - 1; after > 0 && index < blocks_.size() && done < into.size();
         ++index) {
      const std::vector<unsigned char>& block = blocks_[index];
      const std::uint64_t at = offset + done - starts_[index];
      if (at >= block.size()) {
        break;
      }
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(block.size() - at, into.size() - done));
      std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), count,
                  into.begin() + static_cast<std::ptrdiff_t>(done));
      done += count;
    }
    return done;
  }

 private:
  enum class State { Undecided, Keeping, Dropped, Overflowed, OutOfMemory };
  static bool Named(const FirstBytes& firstBytes) {
    const std::span<const HiddenFormat> formats = HiddenFormats();
    return std::any_of(formats.begin(), formats.end(), [&](const HiddenFormat& format) {
      return format.recognises(firstBytes.Bytes());
    });
  }
  void Drop(State state) {
    state_ = state;
    blocks_ = {};
    starts_ = {};
  }
  State state_ = State::Undecided;
  std::vector<std::vector<unsigned char>> blocks_;
  std::vector<std::uint64_t> starts_;  // of each block in the stream
  std::uint64_t size_ = 0;
};

// The report of a scan that read `bytesRead` bytes of `source` without meeting the marker: a
// project that the file's format hides from the scan, when a reader of that format finds one; for
// a stream, in the bytes `kept`. Raises FileEncrypted for a drawing whose data is encrypted, its
// header kept in `reached`: the marker may be hidden there.
ScanReport AbsentAfter(os::ByteSource& source, std::uint64_t bytesRead,
                       std::optional<std::uint64_t> size, const FirstBytes& firstBytes,
                       StreamKeep& kept, ScanProgress& reached) {
  std::optional<DrawingHeader> drawing = ReadDrawingHeader(firstBytes.Bytes());
  std::optional<HiddenProject> hidden;
  if (size) {
    hidden = FindHiddenProject(source, *size, firstBytes.Bytes());
  } else if (kept.Kept(firstBytes)) {
    hidden = FindHiddenProject(kept, *kept.CurrentSize(), firstBytes.Bytes());
  }
  if (hidden) {
    return {ScanOutcome::MarkerFound, std::nullopt,     bytesRead, size,
            std::move(drawing),       std::move(hidden)};
  }
  if (drawing && drawing->DataEncrypted()) {
    reached.drawing = std::move(drawing);
    throw EInOutError(FileEncrypted);
  }
  return {ScanOutcome::MarkerAbsent, std::nullopt, bytesRead, size,
          std::move(drawing),        std::nullopt};
}

// Blocks smaller than the header leave its end to be read after the stripes.
void KeepRestOfHeader(os::ByteSource& source, std::uint64_t size, FirstBytes& firstBytes) {
  const std::size_t kept = firstBytes.Bytes().size();
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, DrawingHeaderSize) -
                                               std::min<std::uint64_t>(size, kept));
  if (wanted == 0) {
    return;
  }
  std::array<unsigned char, DrawingHeaderSize> rest{};
  const std::span<unsigned char> into(rest.data(), wanted);
  if (const std::size_t got = source.ReadAt(kept, into); got < wanted) {
    RaiseShortReadFailure(source, kept + got, into);
  }
  firstBytes.Keep(kept, into);
}

}  // namespace

unsigned MarkerScanner::DefaultStripes() {
  return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

MarkerScanner::MarkerScanner(std::size_t blockSize, unsigned stripes)
    : blockSize_(std::max<std::size_t>(blockSize, 1)), stripes_(std::max(stripes, 1U)) {}

std::span<const AlignedBlock> MarkerScanner::Buffers(std::size_t count) {
  // Each buffer holds a block and the start of the next, as the striped scan reads them.
  while (buffers_.size() < count) {
    buffers_.emplace_back(blockSize_ + Overlap);
  }
  return std::span(buffers_).first(count);
}

ScanReport MarkerScanner::ScanSource(os::ByteSource& source) {
  ScanProgress unused;
  return ScanSource(source, unused);
}

ScanReport MarkerScanner::ScanSource(os::ByteSource& unwatched, ScanProgress& reached) {
  reached = {};
  MarkerMatcher matcher;
  FirstBytes firstBytes;
  std::uint64_t position = 0;
  // The first end test; an empty file is never read.
  std::optional<std::uint64_t> endTest = unwatched.CurrentSize();
  // A file's reads are watched for what a DXF drawing's reader looks for, so that it need not
  // read the drawing again; other files' reads are only passed on.
  DxfSightings source(unwatched, endTest.has_value());
  reached.size = endTest;
  if (endTest && stripes_ > 1 && *endTest >= StripedMinimumBlocks * blockSize_) {
    // When it raises, the offset of the failing byte is in `reached`.
    if (const auto markerOffset = ScanStriped(source, *endTest, blockSize_, Buffers(stripes_),
                                              firstBytes, reached.bytesRead)) {
      return FoundAt(*markerOffset, endTest, firstBytes);
    }
    // Every byte up to the size was scanned; what follows reads some of them again.
    reached.bytesRead = *endTest;
    KeepRestOfHeader(source, *endTest, firstBytes);
    // Bytes appended meanwhile are scanned front to back; the matcher takes up the last bytes
    // scanned so far, so that a marker across the old end is found too.
    position = *endTest;
    const auto carried = static_cast<std::size_t>(std::min<std::uint64_t>(Overlap, position));
    const std::span<unsigned char> tail(Buffers(1)[0].Data(), carried);
    if (const std::size_t got = source.ReadAt(position - carried, tail); got < carried) {
      RaiseShortReadFailure(source, position - carried + got, tail);
    }
    matcher.Feed(tail);
    endTest.reset();
  }
  BlockReader reader(source, std::span(Buffers(1)[0].Data(), blockSize_), position, endTest);
  StreamKeep kept;
  try {
    for (std::uint64_t blockStart = reader.Position();; blockStart = reader.Position()) {
      const std::span<const unsigned char> block = reader.Next();
      if (block.empty()) {
        break;
      }
      if (!firstBytes.Full()) {
        firstBytes.Keep(blockStart, block);
      }
      if (!reader.Size()) {
        kept.Take(firstBytes, block);
      }
      if (const auto markerEnd = matcher.Feed(block)) {
        return FoundAt(blockStart + *markerEnd - VbaProjectMarker.size(), reader.Size(),
                       firstBytes);
      }
    }
  } catch (...) {
    // Every block handed out before the failure was searched.
    reached.bytesRead = reader.Position();
    if (reader.Size()) {
      reached.size = reader.Size();
    }
    throw;
  }
  // An encrypted drawing fails only once it was read to its end.
  reached = {reader.Position(), reader.Size(), std::nullopt};
  return AbsentAfter(source, reader.Position(), reader.Size(), firstBytes, kept, reached);
}

ScanReport MarkerScanner::ScanPath(const std::string& path) {
  const auto file = os::OpenReadOnly(path);
  return ScanSource(*file);
}

ScanReport MarkerScanner::ScanStandardInput() {
  const auto input = os::StandardInput();
  return ScanSource(*input);
}

ScanOutcome ScanDrawing(const std::string& path) {
  MarkerScanner scanner;
  return scanner.ScanPath(path).outcome;
}
