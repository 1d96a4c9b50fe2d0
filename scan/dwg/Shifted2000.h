// Drawings of the 2000 format (AC1015) keep their project as the data of an object, and an
// object's data begins after bit-coded fields: on a byte boundary only when those add up to whole
// bytes. This reader finds the marker shifted by 1 to 7 bits in such a drawing and gives the
// bytes around it realigned, the project's compound file among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "scan/hidden/HiddenProject.h"
#include "scan/os/ByteSource.h"

// A marker that begins inside a byte: its first bit is bit `shift` (1 to 7) of byte `at`,
// counting from the byte's high bit, as a drawing's bit stream is written. It covers 22 bytes.
struct ShiftedMarker {
  std::size_t at = 0;
  unsigned shift = 0;
  friend bool operator==(const ShiftedMarker&, const ShiftedMarker&) = default;
};

// The first marker shifted by 1 to 7 bits whose first bit lies in a byte at or after `from`, the
// lowest bit first; none when there is none. A marker on a byte boundary is the plain search's.
std::optional<ShiftedMarker> FindShiftedMarker(std::span<const unsigned char> data,
                                               std::size_t from = 0);

// Every implementation of FindShiftedMarker this processor can run, the one it uses first. They
// all give the same answers; tests run each of them.
struct ShiftedMarkerFinder {
  std::string_view name;
  std::optional<ShiftedMarker> (*find)(std::span<const unsigned char> data, std::size_t from);
};
std::span<const ShiftedMarkerFinder> AvailableShiftedMarkerFinders();

// Realigns in place the bit stream that begins at bit `shift` (0 to 7) of bytes[0]: byte i
// becomes the eight bits from bit `shift` of byte i on. With a shift, the last byte holds fewer
// than eight of the stream's bits and is dropped.
void Realign(std::vector<unsigned char>& bytes, unsigned shift);

// How the reader reads a drawing: the block size of its search, and how many bytes before the
// marker's first byte and from it on (`after`) it realigns. The two sides together stay within
// HiddenBytesLimit; the compound file begins before the marker, which lies in its directory.
struct Shifted2000Reading {
  std::size_t blockSize = std::size_t{1} << 20U;
  std::size_t before = HiddenBytesLimit / 2;
  std::size_t after = HiddenBytesLimit / 2 + 1;
};

// The project the drawing `file` (`size` bytes) holds at a shift, read as `reading` says; none
// when no shifted marker is there. Raises EInOutError where reading fails before a marker is seen.
std::optional<HiddenProject> FindShifted2000Project(os::ByteSource& file, std::uint64_t size,
                                                    const Shifted2000Reading& reading);

// The reader of drawings of the 2000 format, for HiddenFormats().
extern const HiddenFormat Shifted2000Format;
