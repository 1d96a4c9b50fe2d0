// Writes ASCII and binary DXF drawings with a VBA_PROJECT object, group by group.
#include "DxfWriter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view BinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Groups written as the drawing's kind of DXF has them: in ASCII the code right-aligned in three
// columns on a line, the value on the next; in binary the code as 2 bytes little-endian, text
// ended by a NUL, numbers in their own width, binary chunks after a length byte.
class Groups {
 public:
  Groups(bool binary, std::string lineEnd) : binary_(binary), lineEnd_(std::move(lineEnd)) {
    if (binary_) {
      out_ = BinarySentinel;
    }
  }

  void Text(int code, std::string_view value) {
    Code(code);
    if (binary_) {
      out_ += value;
      out_ += '\0';
    } else {
      Line(std::string(value));
    }
  }
  void Int16(int code, std::int16_t value) { Integer(code, value, 2); }
  void Int32(int code, std::int32_t value) { Integer(code, value, 4); }
  void Double(int code, double value) {
    Code(code);
    if (binary_) {
      unsigned char bytes[8];
      std::memcpy(bytes, &value, sizeof bytes);
      out_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    } else {
      std::string text = std::to_string(value);
      text.erase(text.find_last_not_of('0') + 2);  // 12.500000 as 12.5, 3.000000 as 3.0
      Line(text);
    }
  }
  void Chunk(int code, const unsigned char* bytes, std::size_t count, bool lowerCase) {
    Code(code);
    if (binary_) {
      out_ += static_cast<char>(count);
      out_.append(reinterpret_cast<const char*>(bytes), count);
    } else {
      const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
      std::string hex;
      for (std::size_t index = 0; index < count; ++index) {
        hex += digits[bytes[index] >> 4U];
        hex += digits[bytes[index] & 0x0FU];
      }
      Line(hex);
    }
  }
  [[nodiscard]] const std::string& Bytes() const { return out_; }

 private:
  void Code(int code) {
    if (binary_) {
      out_ += static_cast<char>(code & 0xFF);
      out_ += static_cast<char>((code >> 8) & 0xFF);
    } else {
      std::string text = std::to_string(code);
      Line(std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text);
    }
  }
  void Integer(int code, std::int64_t value, int width) {
    Code(code);
    if (binary_) {
      for (int index = 0; index < width; ++index) {
        out_ += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * index)) & 0xFF);
      }
    } else {
      const std::string text = std::to_string(value);
      Line(std::string(text.size() < 6 ? 6 - text.size() : 0, ' ') + text);
    }
  }
  void Line(const std::string& text) { out_ += text + lineEnd_; }

  bool binary_;
  std::string lineEnd_;
  std::string out_;
};

void Section(Groups& groups, std::string_view name) {
  groups.Text(0, "SECTION");
  groups.Text(2, name);
}

}  // namespace

std::string WriteDxf(const DxfDrawing& drawing) {
  Groups groups(drawing.binary, drawing.lineEnd);
  Section(groups, "HEADER");
  groups.Text(9, "$ACADVER");
  groups.Text(1, "AC1015");
  groups.Text(9, "$HANDSEED");
  groups.Text(5, "FFFF");
  groups.Text(0, "ENDSEC");

  Section(groups, "CLASSES");
  if (drawing.project) {
    groups.Text(0, "CLASS");
    groups.Text(1, "VBA_PROJECT");
    groups.Text(2, "AcDbVbaProject");
    groups.Text(3, "ObjectDBX Classes");
    groups.Int32(90, 0);
    groups.Int16(280, 0);
    groups.Int16(281, 0);
  }
  groups.Text(0, "ENDSEC");

  Section(groups, "TABLES");
  groups.Text(0, "TABLE");
  groups.Text(2, "LAYER");
  groups.Text(5, "2");
  groups.Text(330, "0");
  groups.Text(100, "AcDbSymbolTable");
  groups.Int16(70, 1);
  groups.Text(0, "LAYER");
  groups.Text(5, "10");
  groups.Text(330, "2");
  groups.Text(100, "AcDbSymbolTableRecord");
  groups.Text(100, "AcDbLayerTableRecord");
  groups.Text(2, "0");
  groups.Int16(70, 0);
  groups.Int16(62, 7);
  groups.Text(6, "Continuous");
  groups.Text(0, "ENDTAB");
  groups.Text(0, "ENDSEC");

  Section(groups, "ENTITIES");
  for (std::size_t line = 0; line < drawing.lines; ++line) {
    char handle[17];
    std::snprintf(handle, sizeof handle, "%zX", 0x100 + line);
    groups.Text(0, "LINE");
    groups.Text(5, handle);
    groups.Text(330, "1F");
    groups.Text(100, "AcDbEntity");
    groups.Text(8, "0");
    groups.Text(100, "AcDbLine");
    groups.Double(10, static_cast<double>(line) * 2.5);
    groups.Double(20, 100.0 - static_cast<double>(line));
    groups.Double(30, 0.0);
    groups.Double(11, static_cast<double>(line) * 2.5 + 40.0);
    groups.Double(21, 7.25);
    groups.Double(31, 0.0);
  }
  groups.Text(0, "ENDSEC");

  Section(groups, "OBJECTS");
  groups.Text(0, "DICTIONARY");
  groups.Text(5, "C");
  groups.Text(330, "0");
  groups.Text(100, "AcDbDictionary");
  groups.Int16(281, 1);
  groups.Text(3, "ACAD_GROUP");
  groups.Text(350, "D");
  if (drawing.project) {
    groups.Text(3, "ACAD_VBA");
    groups.Text(350, "E0");
  }
  groups.Text(0, "DICTIONARY");
  groups.Text(5, "D");
  groups.Text(102, "{ACAD_REACTORS");
  groups.Text(330, "C");
  groups.Text(102, "}");
  groups.Text(330, "C");
  groups.Text(100, "AcDbDictionary");
  groups.Int16(281, 1);
  if (drawing.project) {
    const DxfProjectObject& project = *drawing.project;
    groups.Text(0, "VBA_PROJECT");
    groups.Text(5, "E0");
    groups.Text(102, "{ACAD_REACTORS");
    groups.Text(330, "C");
    groups.Text(102, "}");
    groups.Text(330, "C");
    groups.Text(100, "AcDbVbaProject");
    groups.Int32(90, project.count.value_or(static_cast<std::int32_t>(project.bytes.size())));
    std::size_t done = 0;
    std::size_t next = project.firstGroupBytes;
    while (done < project.bytes.size()) {
      const std::size_t count = std::min(next, project.bytes.size() - done);
      groups.Chunk(310, project.bytes.data() + done, count, project.lowerCaseHex);
      done += count;
      next = project.groupBytes;
    }
  }
  groups.Text(0, "ENDSEC");
  groups.Text(0, "EOF");
  return groups.Bytes();
}

std::size_t FirstGroupCuttingMarker(std::size_t markerOffset, std::size_t intoMarker) {
  return (markerOffset + intoMarker - 1) % 127 + 1;
}
