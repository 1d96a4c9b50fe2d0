// Drawings saved as DXF, ASCII or binary: the project is the data of the VBA_PROJECT object in the
// OBJECTS section, group 100 AcDbVbaProject, then 90 its byte count, then 310 groups that hold the
// bytes: hexadecimal text in ASCII DXF, raw chunks in binary DXF. Lines and chunks of at most 127
// bytes cut the project, so the marker is seldom whole in the file's bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "scan/hidden/HiddenProject.h"
#include "scan/os/ByteSource.h"

// The first 22 bytes of a binary DXF file.
inline constexpr std::string_view BinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Whether `firstBytes` begin as a binary DXF file does: with its sentinel.
bool IsBinaryDxf(std::span<const unsigned char> firstBytes);
// Whether `firstBytes` begin as an ASCII DXF file does: with the group 0 SECTION, its code padded
// with spaces or tabs on either side, its lines ended by LF or CR LF.
bool IsAsciiDxf(std::span<const unsigned char> firstBytes);

// The first VBA_PROJECT object of `file` whose bytes hold the marker, decoded; none when no object
// holds it. What is damaged in that object (a line that is not hexadecimal, a count that the bytes
// do not match, an object cut short by the file's end) is among its problems. Raises
// InvalidNumericInput where no object holds the marker but one could not be decoded whole, since
// its bytes were not seen; EInOutError where reading fails.
std::optional<HiddenProject> FindDxfProject(os::ByteSource& file, std::uint64_t size,
                                            std::span<const unsigned char> firstBytes);

// The same, reading the file in blocks of `blockSize` bytes (at least 1) instead of DxfBlockSize:
// tests and the fuzz target give tiny blocks, so that every boundary is crossed.
inline constexpr std::size_t DxfBlockSize = std::size_t{256} << 10U;
std::optional<HiddenProject> FindDxfProjectInBlocks(os::ByteSource& file, std::uint64_t size,
                                                    std::span<const unsigned char> firstBytes,
                                                    std::size_t blockSize);

extern const HiddenFormat DxfFormat;

// A file as the scan reads it, its reads watched: in a DXF drawing (as the read at offset 0 names
// it) each read is searched for the object's class text as it passes, so that the reader need not
// read the file again to learn that no object is there, or where the first may be. Other files'
// reads are only passed on. FindDxfProject given such a source takes what it saw.
class DxfSightings final : public os::ByteSource {
 public:
  // `watch`: false for a stream, which no reader looks into.
  DxfSightings(os::ByteSource& file, bool watch) : file_(file), state_(watch ? Pending : Off) {}

  std::optional<std::uint64_t> CurrentSize() override { return file_.CurrentSize(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;

  // Whether every read from offset 0 on was watched, so that the sightings tell of every byte
  // read: the file's first read named a DXF drawing.
  [[nodiscard]] bool Watched() const { return state_.load() == Watching; }
  // The lowest offset at which a read showed the class text; none where none did.
  [[nodiscard]] std::optional<std::uint64_t> FirstSighting() const;

 private:
  static constexpr std::uint64_t NoSighting = static_cast<std::uint64_t>(-1);
  static constexpr std::size_t TailSize = 13;  // the class text's length less one
  enum State : int { Pending, Watching, Off };

  void Saw(std::uint64_t offset, std::span<const unsigned char> bytes);

  os::ByteSource& file_;
  std::atomic<int> state_;
  std::atomic<std::uint64_t> first_{NoSighting};
  // The last bytes of the latest read, for the class text across it and a read that goes on
  // from its end, as reads front to back do (reads in stripes take in the next one's start).
  std::mutex tailLock_;
  std::array<unsigned char, TailSize> tail_{};
  std::size_t tailLength_ = 0;
  std::uint64_t tailEnd_ = 0;
};
