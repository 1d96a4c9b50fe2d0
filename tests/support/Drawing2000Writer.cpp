// The writer of 2000-format drawings for tests: the format's bit codes, records and sections.
#include "Drawing2000Writer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Bytes = std::vector<unsigned char>;

// The sentinels that open and close the file header's end and the sections.
constexpr std::array<unsigned char, 16> HeaderEndSentinel = {
    0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5, 0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr std::array<unsigned char, 16> VariablesStart = {
    0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::array<unsigned char, 16> VariablesEnd = {
    0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56, 0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr std::array<unsigned char, 16> ClassesStart = {
    0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr std::array<unsigned char, 16> ClassesEnd = {
    0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A, 0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

constexpr std::uint16_t CrcSeed = 0xC0C1;
// The file header's CRC is XORed with a value that depends on the number of locator records.
constexpr std::uint16_t FiveRecordsXor = 0x3CC4;
constexpr std::uint16_t VbaProjectClass = 500;  // the first class number of the classes section
constexpr std::uint16_t DictionaryType = 42;
constexpr std::uint32_t NamedObjectsHandle = 0x0C;
constexpr std::uint32_t VbaProjectHandle = 0x1F;
constexpr std::uint32_t AppIdHandle = 0x12;  // the application that owns the extended data

std::uint16_t Crc16(std::uint16_t crc, const Bytes& bytes, std::size_t from = 0) {
  for (std::size_t index = from; index < bytes.size(); ++index) {
    crc ^= bytes[index];
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U);
    }
  }
  return crc;
}

// Grows the vector and copies, instead of an insert, which GCC 12 at -O2 wrongly finds out of
// bounds.
void Append(Bytes& to, const auto& bytes) {
  const std::size_t at = to.size();
  to.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}
void Put16(Bytes& to, std::uint32_t value) {
  to.push_back(static_cast<unsigned char>(value));
  to.push_back(static_cast<unsigned char>(value >> 8U));
}
void Put32(Bytes& to, std::uint32_t value) {
  Put16(to, value & 0xFFFFU);
  Put16(to, value >> 16U);
}
void PutBigEndian16(Bytes& to, std::uint32_t value) {
  to.push_back(static_cast<unsigned char>(value >> 8U));
  to.push_back(static_cast<unsigned char>(value));
}

// A bit stream, high bit of each byte first, with the format's bit codes.
class BitWriter {
 public:
  void Bits(std::uint32_t value, unsigned count) {
    for (unsigned bit = count; bit > 0; --bit) {
      if (bits_ % 8 == 0) {
        bytes_.push_back(0);
      }
      if (((value >> (bit - 1)) & 1U) != 0) {
        bytes_.back() |= static_cast<unsigned char>(0x80U >> (bits_ % 8));
      }
      ++bits_;
    }
  }
  void RC(std::uint32_t value) { Bits(value & 0xFFU, 8); }
  void RS(std::uint32_t value) {
    RC(value);
    RC(value >> 8U);
  }
  void RL(std::uint32_t value) {
    RS(value & 0xFFFFU);
    RS(value >> 16U);
  }
  // Bit short: 2 bits that say what follows (a short, a byte, the value 0 or the value 256).
  void BS(std::uint32_t value) {
    if (value == 0) {
      Bits(2, 2);
    } else if (value == 256) {
      Bits(3, 2);
    } else if (value < 256) {
      Bits(1, 2);
      RC(value);
    } else {
      Bits(0, 2);
      RS(value);
    }
  }
  // Bit long: 2 bits that say what follows (a long, a byte, or the value 0).
  void BL(std::uint32_t value) {
    if (value == 0) {
      Bits(2, 2);
    } else if (value < 256) {
      Bits(1, 2);
      RC(value);
    } else {
      Bits(0, 2);
      RL(value);
    }
  }
  // A handle: its code, the count of its bytes, its bytes high first.
  void H(unsigned code, std::uint32_t handle) {
    unsigned count = 0;
    while (count < 4 && (handle >> (8 * count)) != 0) {
      ++count;
    }
    Bits(code, 4);
    Bits(count, 4);
    for (unsigned index = count; index > 0; --index) {
      RC(handle >> (8 * (index - 1)));
    }
  }
  // Text of the 2000 format: its length as a bit short, then its bytes.
  void TV(const std::string& text) {
    BS(static_cast<std::uint32_t>(text.size()));
    for (const char c : text) {
      RC(static_cast<unsigned char>(c));
    }
  }
  void Raw(const Bytes& bytes) {
    for (const unsigned char byte : bytes) {
      RC(byte);
    }
  }
  [[nodiscard]] std::uint64_t BitCount() const { return bits_; }
  [[nodiscard]] const Bytes& Written() const { return bytes_; }

 private:
  Bytes bytes_;
  std::uint64_t bits_ = 0;
};

// A modular short: 15 bits in each 2 bytes, low first, the high bit set where more follow.
Bytes ModularShort(std::size_t value) {
  Bytes bytes;
  while (value >= 0x8000) {
    Put16(bytes, static_cast<std::uint32_t>((value & 0x7FFFU) | 0x8000U));
    value >>= 15U;
  }
  Put16(bytes, static_cast<std::uint32_t>(value));
  return bytes;
}

// An object's record: its size in bytes as a modular short, its bit stream, and the CRC of both.
Bytes ObjectRecord(const BitWriter& body) {
  Bytes record = ModularShort(body.Written().size());
  const std::size_t sizeBytes = record.size();
  record.resize(sizeBytes + body.Written().size());
  std::copy(body.Written().begin(), body.Written().end(),
            record.begin() + static_cast<std::ptrdiff_t>(sizeBytes));
  Put16(record, Crc16(CrcSeed, record));
  return record;
}

// The object's fields that every object has up to its reactors, then `data`, then its handles.
// `bitsToData` receives the bit, from the record's bit stream start, at which `data` begins.
template <typename Data, typename Handles>
BitWriter ObjectBody(std::uint32_t type, std::uint32_t handle, const Bytes& extendedData,
                     unsigned extendedEntries, std::uint32_t reactors, const Data& data,
                     const Handles& handles) {
  // The size in bits before the handles is a field of fixed width: written once as 0 to learn it.
  std::uint32_t dataBits = 0;
  for (int pass = 0; pass < 2; ++pass) {
    BitWriter body;
    body.BS(type);
    body.RL(dataBits);
    body.H(0, handle);
    for (unsigned entry = 0; entry < extendedEntries; ++entry) {
      body.BS(static_cast<std::uint32_t>(extendedData.size()));
      body.H(5, AppIdHandle);
      body.Raw(extendedData);
    }
    body.BS(0);
    body.BL(reactors);
    data(body);
    dataBits = static_cast<std::uint32_t>(body.BitCount());
    if (pass == 1) {
      handles(body);
      return body;
    }
  }
  return {};
}

// Extended data: one string item (group 1000 as code 0: its length, its code page, its bytes).
Bytes ExtendedString(const std::string& text) {
  Bytes data = {0x00, static_cast<unsigned char>(text.size())};
  Put16(data, 30);  // the drawing's code page: ANSI_1252
  Append(data, text);
  return data;
}

// A section between sentinels: its size, its data, the CRC of both.
Bytes Section(const std::array<unsigned char, 16>& start, const Bytes& data,
              const std::array<unsigned char, 16>& end) {
  Bytes section(start.begin(), start.end());
  const std::size_t sized = section.size();
  Put32(section, static_cast<std::uint32_t>(data.size()));
  Append(section, data);
  Put16(section, Crc16(CrcSeed, section, sized));
  Append(section, end);
  return section;
}

// A modular char: 7 bits a byte, low first, the high bit set where more follow; signed values
// carry their sign in bit 0x40 of the last byte.
void PutModularChar(Bytes& to, std::int64_t value) {
  const bool negative = value < 0;
  auto magnitude = static_cast<std::uint64_t>(negative ? -value : value);
  while (magnitude >= 0x40) {
    to.push_back(static_cast<unsigned char>(0x80U | (magnitude & 0x7FU)));
    magnitude >>= 7U;
  }
  to.push_back(static_cast<unsigned char>(magnitude | (negative ? 0x40U : 0U)));
}

// The object map: sections of (handle, offset) pairs as differences from the pair before, each
// section's size big-endian first and its CRC big-endian last; an empty section ends the map.
Bytes ObjectMap(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& objects) {
  Bytes pairs;
  std::uint32_t lastHandle = 0;
  std::uint64_t lastOffset = 0;
  for (const auto& [handle, offset] : objects) {
    PutModularChar(pairs, static_cast<std::int64_t>(handle - lastHandle));
    PutModularChar(pairs,
                   static_cast<std::int64_t>(offset) - static_cast<std::int64_t>(lastOffset));
    lastHandle = handle;
    lastOffset = offset;
  }
  Bytes map;
  PutBigEndian16(map, static_cast<std::uint32_t>(pairs.size() + 2));
  Append(map, pairs);
  PutBigEndian16(map, Crc16(CrcSeed, map));
  Bytes last;
  PutBigEndian16(last, 2);
  PutBigEndian16(last, Crc16(CrcSeed, last));
  Append(map, last);
  return map;
}

Bytes ClassesData() {
  BitWriter classes;
  classes.BS(VbaProjectClass);
  classes.BS(0);  // proxy flags
  classes.TV("ObjectDBX Classes");
  classes.TV("AcDbVbaProject");
  classes.TV("VBA_PROJECT");
  classes.Bits(0, 1);  // was a zombie
  classes.BS(0x1F2);   // its instances are objects, not entities
  return classes.Written();
}

}  // namespace

Drawing2000Layout LayoutAtBit(unsigned offset, std::vector<unsigned char> project) {
  Drawing2000Layout layout;
  layout.project = std::move(project);
  layout.extendedDataEntries = (offset % 8) / 2;
  layout.flagBits = offset % 2;
  return layout;
}

WrittenDrawing2000 WriteDrawing2000(const Drawing2000Layout& layout) {
  WrittenDrawing2000 written;
  constexpr std::size_t Records = 5;
  constexpr std::size_t HeaderSize = 0x19 + Records * 9 + 2 + HeaderEndSentinel.size();
  Bytes file(HeaderSize, 0);

  // The header variables: their values are of no concern to the tests, only the section's place.
  const std::uint64_t variablesAt = file.size();
  Append(file, Section(VariablesStart, Bytes(400, 0x55), VariablesEnd));
  const std::uint64_t variablesSize = file.size() - variablesAt;
  const std::uint64_t classesAt = file.size();
  Append(file, Section(ClassesStart, ClassesData(), ClassesEnd));
  const std::uint64_t classesSize = file.size() - classesAt;

  // Entities first, then the objects, in no order the map depends on.
  for (std::size_t index = 0; index < layout.entityBytes; ++index) {
    file.push_back(static_cast<unsigned char>(index * 37 + 11));
  }
  std::vector<std::pair<std::uint32_t, std::uint64_t>> objects;
  const bool withProject = !layout.project.empty();
  objects.emplace_back(NamedObjectsHandle, file.size());
  Append(file, ObjectRecord(ObjectBody(
                   DictionaryType, NamedObjectsHandle, {}, 0, 0,
                   [&](BitWriter& body) {
                     body.BL(withProject ? 1 : 0);  // entries
                     body.BS(1);                    // cloning: keep existing
                     body.RC(0);                    // hard owner
                     if (withProject) {
                       body.TV("ACAD_VBA");
                     }
                   },
                   [&](BitWriter& body) {
                     body.H(4, 0);  // owner
                     body.H(3, 0);  // no extension dictionary
                     if (withProject) {
                       body.H(2, VbaProjectHandle);
                     }
                   })));
  if (withProject) {
    written.projectObjectAt = file.size();
    objects.emplace_back(VbaProjectHandle, file.size());
    std::uint64_t dataBit = 0;
    const BitWriter body = ObjectBody(
        VbaProjectClass, VbaProjectHandle, ExtendedString("Stavba"), layout.extendedDataEntries, 1,
        [&](BitWriter& bits) {
          bits.Bits(0, layout.flagBits);
          bits.BL(static_cast<std::uint32_t>(layout.project.size()));
          dataBit = bits.BitCount();
          bits.Raw(layout.project);
        },
        [&](BitWriter& bits) {
          bits.H(4, NamedObjectsHandle);  // owner
          bits.H(4, NamedObjectsHandle);  // reactor
          bits.H(3, 0);                   // no extension dictionary
        });
    // The record's bit stream starts after its size.
    written.projectBit = (file.size() + ModularShort(body.Written().size()).size()) * 8 + dataBit;
    Append(file, ObjectRecord(body));
  }
  const std::uint64_t mapAt = file.size();
  Append(file, ObjectMap(objects));
  const std::uint64_t mapSize = file.size() - mapAt;
  // The section that follows the map, of fixed size, and the measurement's.
  const std::uint64_t unknownAt = file.size();
  Append(file, Bytes(53, 0));
  const std::uint64_t measurementAt = file.size();
  Append(file, Bytes{0, 0, 0, 0});

  // The file header: version, six zeros and a one, no preview, the code page, the locators.
  std::copy(layout.version.begin(), layout.version.end(), file.begin());
  file[0x0C] = 1;
  file[0x13] = 30;
  file[0x15] = Records;
  const std::array<std::pair<std::uint64_t, std::uint64_t>, Records> located = {{
      {variablesAt, variablesSize},
      {classesAt, classesSize},
      {mapAt, mapSize},
      {unknownAt, 53},
      {measurementAt, 4},
  }};
  Bytes records;
  for (std::size_t index = 0; index < Records; ++index) {
    records.push_back(static_cast<unsigned char>(index));
    Put32(records, static_cast<std::uint32_t>(located[index].first));
    Put32(records, static_cast<std::uint32_t>(located[index].second));
  }
  std::copy(records.begin(), records.end(), file.begin() + 0x19);
  const Bytes headerSoFar(file.begin(),
                          file.begin() + 0x19 + static_cast<std::ptrdiff_t>(records.size()));
  const auto crc = static_cast<std::uint16_t>(Crc16(0, headerSoFar) ^ FiveRecordsXor);
  const std::size_t crcAt = 0x19 + records.size();
  file[crcAt] = static_cast<unsigned char>(crc);
  file[crcAt + 1] = static_cast<unsigned char>(crc >> 8U);
  std::copy(HeaderEndSentinel.begin(), HeaderEndSentinel.end(),
            file.begin() + static_cast<std::ptrdiff_t>(crcAt + 2));
  written.bytes = std::move(file);
  return written;
}
