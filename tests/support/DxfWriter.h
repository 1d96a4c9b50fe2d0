// Writes DXF drawings for tests, ASCII or binary, as a drawing of the 2000 format saves them: the
// HEADER, CLASSES (with the VBA_PROJECT class), TABLES, ENTITIES and OBJECTS sections, the project
// as the VBA_PROJECT object that the named object dictionary's ACAD_VBA entry owns: 100
// AcDbVbaProject, 90 its byte count, then its bytes in 310 groups (hexadecimal lines in ASCII,
// raw chunks after a length byte in binary), at most 127 bytes a group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DxfProjectObject {
  std::vector<unsigned char> bytes{};
  // The bytes of the first 310 group, then of each further one; the format allows 127 at most.
  std::size_t firstGroupBytes = 127;
  std::size_t groupBytes = 127;
  // The count of group 90 as written; none: the number of bytes.
  std::optional<std::int32_t> count{};
  bool lowerCaseHex = false;
};

struct DxfDrawing {
  bool binary = false;
  std::string lineEnd = "\r\n";  // ASCII only: CR LF as AutoCAD writes, or LF
  std::size_t lines = 3;         // LINE entities in ENTITIES, each with its coordinates
  std::optional<DxfProjectObject> project{};
};

std::string WriteDxf(const DxfDrawing& drawing);

// The bytes of a first 310 group that, with groups of 127 bytes after it, put a group boundary
// `intoMarker` bytes (1 to 20) into the marker at `markerOffset` of the project's bytes.
std::size_t FirstGroupCuttingMarker(std::size_t markerOffset, std::size_t intoMarker);
