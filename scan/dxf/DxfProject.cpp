// The reader of DXF drawings: finds the VBA_PROJECT object by its subclass text and decodes its
// bytes.
#include "scan/dxf/DxfProject.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "scan/AlignedBlock.h"
#include "scan/BlockReader.h"
#include "scan/DrawingHeader.h"
#include "scan/EInOutError.h"
#include "scan/Marker.h"
#include "scan/MarkerSearch.h"

namespace {

// The subclass marker of the object's data; a value of group 100 in the object, of group 2 in the
// CLASSES section.
constexpr std::string_view ClassText = "AcDbVbaProject";
// Its rarest byte in drawing text, which the search jumps to: the `j`.
constexpr std::size_t ClassTextPivot = 10;
static_assert(ClassText[ClassTextPivot] == 'j');
static_assert(ClassText.size() == 14);

constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

// The index of the first class text in `bytes` that starts in [from, before); NotFound if none.
std::size_t FindClassText(std::span<const unsigned char> bytes, std::size_t from,
                          std::size_t before) {
  if (bytes.size() < ClassText.size()) {
    return NotFound;
  }
  // Candidates start in [from, last), so that all of their bytes lie in `bytes`.
  const std::size_t last = std::min(before, bytes.size() - ClassText.size() + 1);
  // From one pivot byte to the next (memchr is vectorised), each compared whole.
  for (std::size_t at = from + ClassTextPivot; from < last && at < last + ClassTextPivot;) {
    const void* found =
        std::memchr(bytes.data() + at, ClassText[ClassTextPivot], last + ClassTextPivot - at);
    if (found == nullptr) {
      break;
    }
    const auto candidate =
        static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes.data()) -
        ClassTextPivot;
    if (std::memcmp(bytes.data() + candidate, ClassText.data(), ClassText.size()) == 0) {
      return candidate;
    }
    at = candidate + ClassTextPivot + 1;
  }
  return NotFound;
}

// The offsets of the class text in a file from `start` on, found front to back in blocks.
class ClassTextSearch {
 public:
  ClassTextSearch(os::ByteSource& file, std::uint64_t size, std::size_t blockSize,
                  std::uint64_t start)
      : file_(file),
        size_(size),
        blockSize_(blockSize),
        buffer_(Carry + blockSize),
        bufferStart_(start) {}

  // Goes on from `offset`, past the object just read: an occurrence inside it is its own.
  void GoOnFrom(std::uint64_t offset) {
    bufferStart_ = offset;
    first_ = Carry;
    length_ = 0;
    next_ = 0;
  }

  // The offset of the next occurrence; none past the last.
  std::optional<std::uint64_t> Next() {
    for (;;) {
      const std::span<const unsigned char> held(buffer_.Data() + first_, length_);
      const std::size_t found = FindClassText(held, next_, length_);
      if (found != NotFound) {
        next_ = found + 1;
        return bufferStart_ + found;
      }
      if (!Refill()) {
        return std::nullopt;
      }
    }
  }

 private:
  // Room before the block for the bytes carried over from the last one: a page, so that the
  // block itself is read into page-aligned memory, which the kernel fills fastest.
  static constexpr std::size_t Carry = 4096;
  static_assert(Carry >= ClassText.size());

  // Keeps the bytes that may still start an occurrence and reads the next block after them.
  bool Refill() {
    const std::uint64_t end = bufferStart_ + length_;
    if (end >= size_) {
      return false;
    }
    const std::size_t keep = std::min(length_ - std::min(next_, length_), ClassText.size() - 1);
    std::memmove(buffer_.Data() + Carry - keep, buffer_.Data() + first_ + length_ - keep, keep);
    bufferStart_ = end - keep;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, size_ - end));
    ReadExactly(file_, end, std::span(buffer_.Data() + Carry, wanted));
    first_ = Carry - keep;
    length_ = keep + wanted;
    next_ = 0;
    return true;
  }

  os::ByteSource& file_;
  std::uint64_t size_;
  std::size_t blockSize_;
  AlignedBlock buffer_;
  std::uint64_t bufferStart_;  // the file offset of the first byte held
  std::size_t first_ = Carry;  // where in buffer_ that byte is
  std::size_t length_ = 0;     // bytes of the file held
  std::size_t next_ = 0;       // where among them the next candidate may start
};

// Lowers `first` to `offset` unless it is lower already.
void LowerTo(std::atomic<std::uint64_t>& first, std::uint64_t offset) {
  std::uint64_t seen = first.load();
  while (offset < seen && !first.compare_exchange_weak(seen, offset)) {
  }
}

// Reads a file byte by byte from an offset, in blocks.
class FileCursor {
 public:
  FileCursor(os::ByteSource& file, std::uint64_t size, std::uint64_t start, std::size_t blockSize)
      : file_(file), size_(size), bufferStart_(start), buffer_(blockSize) {}

  // The next byte, or -1 at the file's end.
  int Next() {
    if (index_ == length_ && !Refill()) {
      return -1;
    }
    return buffer_[index_++];
  }
  // The offset of the byte Next() gives.
  [[nodiscard]] std::uint64_t Offset() const { return bufferStart_ + index_; }

 private:
  bool Refill() {
    const std::uint64_t end = bufferStart_ + length_;
    if (end >= size_) {
      return false;
    }
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - end));
    ReadExactly(file_, end, std::span(buffer_.data(), wanted));
    bufferStart_ = end;
    length_ = wanted;
    index_ = 0;
    return true;
  }

  os::ByteSource& file_;
  std::uint64_t size_;
  std::uint64_t bufferStart_;
  std::vector<unsigned char> buffer_;
  std::size_t length_ = 0;
  std::size_t index_ = 0;
};

// The bytes of one object as they are decoded: searched for the marker as they come, kept up to
// HiddenBytesLimit.
class ObjectBytes {
 public:
  void Append(std::span<const unsigned char> bytes) {
    if (!markerOffset_) {
      if (const auto end = matcher_.Feed(bytes)) {
        markerOffset_ = total_ + *end - VbaProjectMarker.size();
      }
    }
    const std::size_t room = HiddenBytesLimit - std::min(HiddenBytesLimit, kept_.size());
    kept_.insert(kept_.end(), bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    total_ += bytes.size();
  }

  [[nodiscard]] std::uint64_t Total() const { return total_; }
  [[nodiscard]] std::optional<std::uint64_t> MarkerOffset() const { return markerOffset_; }
  std::vector<unsigned char> TakeKept() { return std::move(kept_); }

 private:
  MarkerMatcher matcher_;
  std::vector<unsigned char> kept_;
  std::uint64_t total_ = 0;
  std::optional<std::uint64_t> markerOffset_;
};

// What reading one object gave.
struct DecodedObject {
  ObjectBytes bytes;
  std::optional<std::int64_t> count;  // group 90
  bool countSeen = false;             // a group 90 came, a number or not
  bool cutShort = false;              // the file ended inside the object
  bool undecodable = false;           // some of its data could not be decoded
  std::vector<std::string> problems;
};

std::string At(std::uint64_t offset) { return " at offset " + std::to_string(offset); }

// The problems of the object's count against the bytes it holds.
void CheckCount(DecodedObject& object) {
  const std::uint64_t total = object.bytes.Total();
  if (!object.count) {
    if (!object.countSeen) {
      object.problems.emplace_back("no byte count (group 90)");
    }
  } else if (object.cutShort &&
             static_cast<std::uint64_t>(std::max<std::int64_t>(*object.count, 0)) > total) {
    object.problems.push_back("cut short by the end of the file after " + std::to_string(total) +
                              " of its " + std::to_string(*object.count) + " bytes");
  } else if (*object.count < 0 || static_cast<std::uint64_t>(*object.count) != total) {
    object.problems.push_back("its count says " + std::to_string(*object.count) +
                              " bytes, its data holds " + std::to_string(total));
  } else if (object.cutShort) {
    object.problems.emplace_back("the file ends inside it");
  }
  if (object.bytes.Total() > HiddenBytesLimit) {
    object.problems.push_back("only its first " + std::to_string(HiddenBytesLimit) +
                              " bytes were kept");
  }
}

// --- ASCII DXF: one group is two lines, its code right-aligned in spaces, then its value.

bool IsBlank(int byte) { return byte == ' ' || byte == '\t'; }

int HexValue(int byte) {
  if (byte >= '0' && byte <= '9') {
    return byte - '0';
  }
  if (byte >= 'A' && byte <= 'F') {
    return byte - 'A' + 10;
  }
  if (byte >= 'a' && byte <= 'f') {
    return byte - 'a' + 10;
  }
  return -1;
}

// The text of the next line, without its CR LF or LF, when it is a short one (group codes and
// counts); none for a longer line, which is skipped whole. `ended` tells whether a line end came.
std::optional<std::string> ShortLine(FileCursor& cursor, bool& ended) {
  constexpr std::size_t Longest = 64;
  std::string line;
  bool tooLong = false;
  ended = false;
  for (int byte = cursor.Next(); byte >= 0; byte = cursor.Next()) {
    if (byte == '\n') {
      ended = true;
      break;
    }
    if (line.size() < Longest) {
      line.push_back(static_cast<char>(byte));
    } else {
      tooLong = true;
    }
  }
  if (tooLong) {
    return std::nullopt;
  }
  return line;
}

// The whole number a code or count line holds, spaces and a CR around it; none for any other text.
std::optional<std::int64_t> LineNumber(const std::string& line) {
  std::size_t first = 0;
  std::size_t last = line.size();
  while (first < last && IsBlank(line[first])) {
    ++first;
  }
  while (last > first && (IsBlank(line[last - 1]) || line[last - 1] == '\r')) {
    --last;
  }
  bool negative = false;
  if (first < last && (line[first] == '-' || line[first] == '+')) {
    negative = line[first] == '-';
    ++first;
  }
  if (first == last || last - first > 12) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (std::size_t index = first; index < last; ++index) {
    if (line[index] < '0' || line[index] > '9') {
      return std::nullopt;
    }
    value = value * 10 + (line[index] - '0');
  }
  return negative ? -value : value;
}

// Decodes one line of hexadecimal text into `object`, blanks and a CR passed over; a line with
// any other byte, or an odd number of digits, keeps the bytes before the fault and is a problem.
void DecodeHexLine(FileCursor& cursor, DecodedObject& object) {
  const std::uint64_t lineStart = cursor.Offset();
  std::array<unsigned char, 256> pending{};
  std::size_t count = 0;
  int high = -1;
  bool bad = false;
  bool ended = false;
  for (int byte = cursor.Next(); byte >= 0; byte = cursor.Next()) {
    if (byte == '\n') {
      ended = true;
      break;
    }
    if (bad || IsBlank(byte) || byte == '\r') {
      continue;
    }
    const int value = HexValue(byte);
    if (value < 0) {
      bad = true;
    } else if (high < 0) {
      high = value;
    } else {
      pending[count++] = static_cast<unsigned char>(high * 16 + value);
      high = -1;
      if (count == pending.size()) {
        object.bytes.Append(pending);
        count = 0;
      }
    }
  }
  object.bytes.Append(std::span(pending.data(), count));
  if (!ended) {
    object.cutShort = true;
  }
  if (bad || (high >= 0 && ended)) {
    object.undecodable = true;
    object.problems.push_back("a line of its data" + At(lineStart) + " is not hexadecimal");
  }
}

// Whether the class text at `offset` is the value of a group 100: the whole of its line, after a
// line that holds the code 100. Sets `codeLine` to where that line begins and `valueEnd` to where
// the object's next group does.
bool IsAsciiSubclass(os::ByteSource& file, std::uint64_t size, std::uint64_t offset,
                     std::uint64_t& codeLine, std::uint64_t& valueEnd) {
  constexpr std::size_t Before = 32;
  constexpr std::size_t After = 16;
  const std::uint64_t start = offset - std::min<std::uint64_t>(offset, Before);
  const auto length = static_cast<std::size_t>(
      std::min<std::uint64_t>(size, offset + ClassText.size() + After) - start);
  std::array<unsigned char, Before + ClassText.size() + After> bytes{};
  ReadExactly(file, start, std::span(bytes.data(), length));
  const auto at = static_cast<std::size_t>(offset - start);
  // The value line: the class text, then blanks and a CR at most, then LF.
  std::size_t end = at + ClassText.size();
  while (end < length && (IsBlank(bytes[end]) || bytes[end] == '\r')) {
    ++end;
  }
  if (end == length || bytes[end] != '\n' || at == 0 || bytes[at - 1] != '\n') {
    return false;
  }
  valueEnd = start + end + 1;
  // The code line before it.
  std::size_t lineStart = at - 1;
  while (lineStart > 0 && bytes[lineStart - 1] != '\n') {
    --lineStart;
  }
  if (lineStart == 0 && start != 0) {
    return false;  // longer than any code line
  }
  codeLine = start + lineStart;
  const std::string code(bytes.begin() + static_cast<std::ptrdiff_t>(lineStart),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at - 1));
  return LineNumber(code) == 100;
}

// The groups of an ASCII object after its subclass marker, up to the next group 0.
void ReadAsciiObject(FileCursor& cursor, DecodedObject& object) {
  for (;;) {
    const std::uint64_t codeAt = cursor.Offset();
    bool ended = false;
    const std::optional<std::string> codeLine = ShortLine(cursor, ended);
    if (!ended) {
      object.cutShort = true;
      return;
    }
    const std::optional<std::int64_t> code = codeLine ? LineNumber(*codeLine) : std::nullopt;
    if (!code) {
      object.undecodable = true;
      object.problems.push_back("no group code" + At(codeAt));
      return;
    }
    if (*code == 0) {
      return;
    }
    if (*code == 310) {
      DecodeHexLine(cursor, object);
      if (object.cutShort) {
        return;
      }
      continue;
    }
    const std::uint64_t valueAt = cursor.Offset();
    const std::optional<std::string> value = ShortLine(cursor, ended);
    if (!ended) {
      object.cutShort = true;
      return;
    }
    if (*code == 90 && !object.countSeen) {
      object.countSeen = true;
      object.count = value ? LineNumber(*value) : std::nullopt;
      if (!object.count) {
        object.problems.push_back("its count" + At(valueAt) + " is not a number");
      }
    }
  }
}

// --- Binary DXF: a group is a 2-byte code, little-endian, then its value in the code's kind.

enum class ValueKind { Text, Double, Int16, Int32, Int64, Bool, Chunk, Unknown };

ValueKind KindOf(int code) {
  const auto in = [code](int low, int high) { return code >= low && code <= high; };
  if (in(0, 9) || in(100, 102) || code == 105 || in(300, 309) || in(320, 369) || in(390, 399) ||
      in(410, 419) || in(430, 439) || in(470, 481) || code == 999 || in(1000, 1003) ||
      in(1005, 1009)) {
    return ValueKind::Text;
  }
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059)) {
    return ValueKind::Double;
  }
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
      in(1060, 1070)) {
    return ValueKind::Int16;
  }
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) {
    return ValueKind::Int32;
  }
  if (in(160, 169)) {
    return ValueKind::Int64;
  }
  if (in(290, 299)) {
    return ValueKind::Bool;
  }
  if (in(310, 319) || code == 1004) {
    return ValueKind::Chunk;
  }
  return ValueKind::Unknown;
}

// Reads `count` bytes into `into`; false where the file ends first.
bool ReadBytes(FileCursor& cursor, std::span<unsigned char> into) {
  for (unsigned char& byte : into) {
    const int next = cursor.Next();
    if (next < 0) {
      return false;
    }
    byte = static_cast<unsigned char>(next);
  }
  return true;
}

// The groups of a binary object after its subclass marker, up to the next group 0.
void ReadBinaryObject(FileCursor& cursor, DecodedObject& object) {
  std::array<unsigned char, 255> value{};
  for (;;) {
    const std::uint64_t codeAt = cursor.Offset();
    if (!ReadBytes(cursor, std::span(value.data(), 2))) {
      object.cutShort = true;
      return;
    }
    const int code = static_cast<std::int16_t>(value[0] | (value[1] << 8U));
    if (code == 0) {
      return;
    }
    std::size_t length = 0;
    switch (KindOf(code)) {
      case ValueKind::Text:
        for (int byte = cursor.Next(); byte != 0; byte = cursor.Next()) {
          if (byte < 0) {
            object.cutShort = true;
            return;
          }
        }
        continue;
      case ValueKind::Chunk: {
        const int chunkLength = cursor.Next();
        if (chunkLength < 0) {
          object.cutShort = true;
          return;
        }
        length = static_cast<std::size_t>(chunkLength);
        break;
      }
      case ValueKind::Double:
      case ValueKind::Int64:
        length = 8;
        break;
      case ValueKind::Int32:
        length = 4;
        break;
      case ValueKind::Int16:
        length = 2;
        break;
      case ValueKind::Bool:
        length = 1;
        break;
      case ValueKind::Unknown:
        object.undecodable = true;
        object.problems.push_back("group code " + std::to_string(code) + At(codeAt) +
                                  " is of no known kind");
        return;
    }
    const std::span<unsigned char> bytes(value.data(), length);
    if (!ReadBytes(cursor, bytes)) {
      if (code == 310) {
        object.bytes.Append(
            std::span(value.data(), static_cast<std::size_t>(cursor.Offset() - codeAt - 3)));
      }
      object.cutShort = true;
      return;
    }
    if (code == 310) {
      object.bytes.Append(bytes);
    } else if (code == 90 && !object.countSeen) {
      object.countSeen = true;
      object.count = static_cast<std::int32_t>(
          std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8U) |
          (std::uint32_t{bytes[2]} << 16U) | (std::uint32_t{bytes[3]} << 24U));
    }
  }
}

// Whether the class text at `offset` of a binary file is the value of a group 100.
bool IsBinarySubclass(os::ByteSource& file, std::uint64_t size, std::uint64_t offset) {
  if (offset < 2 || offset + ClassText.size() >= size) {
    return false;
  }
  std::array<unsigned char, 2> code{};
  std::array<unsigned char, 1> end{};
  ReadExactly(file, offset - 2, code);
  ReadExactly(file, offset + ClassText.size(), end);
  return code[0] == 100 && code[1] == 0 && end[0] == 0;
}

}  // namespace

bool IsBinaryDxf(std::span<const unsigned char> firstBytes) {
  return firstBytes.size() >= BinaryDxfSentinel.size() &&
         std::equal(BinaryDxfSentinel.begin(), BinaryDxfSentinel.end(), firstBytes.begin());
}

bool IsAsciiDxf(std::span<const unsigned char> firstBytes) {
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < firstBytes.size() && IsBlank(firstBytes[at])) {
      ++at;
    }
  };
  const auto take = [&](std::string_view text) {
    if (firstBytes.size() - at < text.size() ||
        !std::equal(text.begin(), text.end(),
                    firstBytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
    at += text.size();
    return true;
  };
  const auto takeLineEnd = [&] {
    skipBlanks();
    take("\r");
    return take("\n");
  };
  skipBlanks();
  return take("0") && takeLineEnd() && take("SECTION") && takeLineEnd();
}

std::optional<HiddenProject> FindDxfProject(os::ByteSource& file, std::uint64_t size,
                                            std::span<const unsigned char> firstBytes) {
  return FindDxfProjectInBlocks(file, size, firstBytes, DxfBlockSize);
}

std::optional<HiddenProject> FindDxfProjectInBlocks(os::ByteSource& file, std::uint64_t size,
                                                    std::span<const unsigned char> firstBytes,
                                                    std::size_t blockSize) {
  blockSize = std::max<std::size_t>(blockSize, 1);
  // What the scan saw of the file spares reading it again; else it is searched here.
  auto* const watched = dynamic_cast<DxfSightings*>(&file);
  const std::optional<std::uint64_t> first = watched != nullptr && watched->Watched()
                                                 ? watched->FirstSighting()
                                                 : ClassTextSearch(file, size, blockSize, 0).Next();
  if (!first) {
    return std::nullopt;  // no object, nor the class of one
  }
  const bool binary = IsBinaryDxf(firstBytes);
  bool unseen = false;
  ClassTextSearch search(file, size, blockSize, *first);
  while (const std::optional<std::uint64_t> found = search.Next()) {
    std::uint64_t codeLine = 0;
    std::uint64_t dataStart = 0;
    if (binary) {
      if (!IsBinarySubclass(file, size, *found)) {
        continue;
      }
      codeLine = *found - 2;
      dataStart = *found + ClassText.size() + 1;
    } else if (!IsAsciiSubclass(file, size, *found, codeLine, dataStart)) {
      continue;
    }
    FileCursor cursor(file, size, dataStart, blockSize);
    DecodedObject object;
    if (binary) {
      ReadBinaryObject(cursor, object);
    } else {
      ReadAsciiObject(cursor, object);
    }
    search.GoOnFrom(cursor.Offset());
    if (!object.bytes.MarkerOffset()) {
      unseen = unseen || object.undecodable;
      continue;
    }
    CheckCount(object);
    HiddenProject project;
    project.container = binary ? "binary DXF object VBA_PROJECT" : "DXF object VBA_PROJECT";
    project.storedAt = codeLine;
    project.markerOffset = *object.bytes.MarkerOffset();
    project.bytes = object.bytes.TakeKept();
    project.problems = std::move(object.problems);
    return project;
  }
  if (unseen) {
    // A project's bytes that could not be decoded may hold the marker: not clean.
    throw EInOutError(InvalidNumericInput);
  }
  return std::nullopt;
}

std::size_t DxfSightings::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  const std::size_t got = file_.ReadAt(offset, into);
  if (state_.load() != Off) {
    Saw(offset, std::span(into.data(), got));
  }
  return got;
}

std::optional<std::uint64_t> DxfSightings::FirstSighting() const {
  const std::uint64_t first = first_.load();
  return first == NoSighting ? std::nullopt : std::optional(first);
}

void DxfSightings::Saw(std::uint64_t offset, std::span<const unsigned char> bytes) {
  if (state_.load() == Pending) {
    // The first read, which the scan makes at offset 0 before any other, names the format; one
    // too short to tell turns the watch off, and the reader then searches the file itself.
    const bool dxf =
        offset == 0 && bytes.size() >= DrawingHeaderSize &&
        (IsAsciiDxf(bytes.first(DrawingHeaderSize)) || IsBinaryDxf(bytes.first(DrawingHeaderSize)));
    state_.store(dxf ? Watching : Off);
    if (!dxf) {
      return;
    }
  }
  if (const std::size_t found = FindClassText(bytes, 0, bytes.size()); found != NotFound) {
    LowerTo(first_, offset + found);
  }
  const std::lock_guard lock(tailLock_);
  const bool goesOn = tailLength_ > 0 && offset == tailEnd_;
  std::array<unsigned char, 2 * TailSize> joined{};
  std::size_t joinedLength = 0;
  if (goesOn) {
    // The class text that starts in the last read's tail and ends in this one.
    std::copy_n(tail_.begin(), tailLength_, joined.begin());
    const std::size_t head = std::min(bytes.size(), TailSize);
    std::copy_n(bytes.begin(), head, joined.begin() + static_cast<std::ptrdiff_t>(tailLength_));
    joinedLength = tailLength_ + head;
    if (const std::size_t found =
            FindClassText(std::span(joined.data(), joinedLength), 0, tailLength_);
        found != NotFound) {
      LowerTo(first_, tailEnd_ - tailLength_ + found);
    }
  }
  // The new tail: the last bytes of this read, after those of the last one where it is short.
  if (bytes.size() >= TailSize || !goesOn) {
    tailLength_ = std::min(bytes.size(), TailSize);
    std::copy_n(bytes.end() - static_cast<std::ptrdiff_t>(tailLength_), tailLength_, tail_.begin());
  } else {
    const std::size_t kept = std::min(joinedLength, TailSize);
    std::copy_n(joined.begin() + static_cast<std::ptrdiff_t>(joinedLength - kept), kept,
                tail_.begin());
    tailLength_ = kept;
  }
  tailEnd_ = offset + bytes.size();
}

namespace {

bool RecognisesDxf(std::span<const unsigned char> firstBytes) {
  return IsBinaryDxf(firstBytes) || IsAsciiDxf(firstBytes);
}

}  // namespace

const HiddenFormat DxfFormat{"DXF", RecognisesDxf, FindDxfProject};
