// Zip archives for tests, written with zlib's deflate.
#include "ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace {

void Add16(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8U));
}

void Add32(std::vector<unsigned char>& out, std::uint32_t value) {
  Add16(out, static_cast<std::uint16_t>(value));
  Add16(out, static_cast<std::uint16_t>(value >> 16U));
}

void Add64(std::vector<unsigned char>& out, std::uint64_t value) {
  Add32(out, static_cast<std::uint32_t>(value));
  Add32(out, static_cast<std::uint32_t>(value >> 32U));
}

void AddText(std::vector<unsigned char>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

constexpr std::uint32_t Saturated = 0xFFFFFFFF;
// What Office and most tools write: version 2.0 needed (4.5 for zip64), made on MS-DOS.
constexpr std::uint16_t Version = 20;
constexpr std::uint16_t Zip64Version = 45;
// 1980-01-01 00:00, the earliest time MS-DOS can tell.
constexpr std::uint16_t DosDate = 0x0021;

}  // namespace

std::vector<unsigned char> Deflated(const std::vector<unsigned char>& bytes, bool zlibWrapped) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, zlibWrapped ? MAX_WBITS : -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<unsigned char*>(bytes.data());  // NOLINT: zlib's C interface
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    throw std::runtime_error("deflate");
  }
  return out;
}

std::uint32_t WrittenZip::Get32(std::uint64_t offset) const {
  std::uint32_t value = 0;
  for (int index = 3; index >= 0; --index) {
    value = (value << 8U) | bytes[offset + static_cast<std::uint64_t>(index)];
  }
  return value;
}

void WrittenZip::Put16(std::uint64_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<unsigned char>(value);
  bytes[offset + 1] = static_cast<unsigned char>(value >> 8U);
}

void WrittenZip::Put32(std::uint64_t offset, std::uint32_t value) {
  Put16(offset, static_cast<std::uint16_t>(value));
  Put16(offset + 2, static_cast<std::uint16_t>(value >> 16U));
}

WrittenZip WriteZip(const std::vector<ZipMember>& members, const ZipOptions& options) {
  WrittenZip zip;
  std::vector<unsigned char>& out = zip.bytes;
  struct Written {
    std::uint32_t crc;
    std::uint64_t storedSize;
    std::uint16_t flags;
  };
  std::vector<Written> written;
  for (const ZipMember& member : members) {
    std::vector<unsigned char> data = member.method == 8 ? Deflated(member.bytes) : member.bytes;
    if (member.encrypted) {
      data.insert(data.begin(), 12, 0x5A);
      for (unsigned char& byte : data) {
        byte ^= 0xA5;
      }
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, member.bytes.data(), static_cast<uInt>(member.bytes.size())));
    const std::uint16_t flags = static_cast<std::uint16_t>((member.encrypted ? 0x0001U : 0U) |
                                                           (member.dataDescriptor ? 0x0008U : 0U));
    zip.localHeaders.push_back(out.size());
    Add32(out, 0x04034B50);
    Add16(out, options.zip64 ? Zip64Version : Version);
    Add16(out, flags);
    Add16(out, member.method);
    Add16(out, 0);
    Add16(out, DosDate);
    const bool later = member.dataDescriptor;
    Add32(out, later ? 0 : crc);
    Add32(out, later ? 0 : (options.zip64 ? Saturated : static_cast<std::uint32_t>(data.size())));
    Add32(out, later
                   ? 0
                   : (options.zip64 ? Saturated : static_cast<std::uint32_t>(member.bytes.size())));
    Add16(out, static_cast<std::uint16_t>(member.name.size()));
    Add16(out, options.zip64 ? 20 : 0);
    AddText(out, member.name);
    if (options.zip64) {
      Add16(out, 0x0001);
      Add16(out, 16);
      Add64(out, later ? 0 : member.bytes.size());
      Add64(out, later ? 0 : data.size());
    }
    out.insert(out.end(), data.begin(), data.end());
    if (later) {
      Add32(out, 0x08074B50);
      Add32(out, crc);
      if (options.zip64) {
        Add64(out, data.size());
        Add64(out, member.bytes.size());
      } else {
        Add32(out, static_cast<std::uint32_t>(data.size()));
        Add32(out, static_cast<std::uint32_t>(member.bytes.size()));
      }
    }
    written.push_back({crc, data.size(), flags});
  }
  zip.directoryAt = out.size();
  for (std::size_t index = 0; index < members.size(); ++index) {
    const ZipMember& member = members[index];
    zip.centralHeaders.push_back(out.size());
    Add32(out, 0x02014B50);
    Add16(out, options.zip64 ? Zip64Version : Version);
    Add16(out, options.zip64 ? Zip64Version : Version);
    Add16(out, written[index].flags);
    Add16(out, member.method);
    Add16(out, 0);
    Add16(out, DosDate);
    Add32(out, written[index].crc);
    Add32(out, options.zip64 ? Saturated : static_cast<std::uint32_t>(written[index].storedSize));
    Add32(out, options.zip64 ? Saturated : static_cast<std::uint32_t>(member.bytes.size()));
    Add16(out, static_cast<std::uint16_t>(member.name.size()));
    Add16(out, options.zip64 ? 28 : 0);
    Add16(out, 0);  // comment
    Add16(out, 0);  // disk
    Add16(out, 0);  // internal attributes
    Add32(out, 0);  // external attributes
    Add32(out, options.zip64 ? Saturated : static_cast<std::uint32_t>(zip.localHeaders[index]));
    AddText(out, member.name);
    if (options.zip64) {
      Add16(out, 0x0001);
      Add16(out, 24);
      Add64(out, member.bytes.size());
      Add64(out, written[index].storedSize);
      Add64(out, zip.localHeaders[index]);
    }
  }
  const std::uint64_t directorySize = out.size() - zip.directoryAt;
  if (options.zip64) {
    const std::uint64_t recordAt = out.size();
    Add32(out, 0x06064B50);
    Add64(out, 44);  // the record's size after this field
    Add16(out, Zip64Version);
    Add16(out, Zip64Version);
    Add32(out, 0);
    Add32(out, 0);
    Add64(out, members.size());
    Add64(out, members.size());
    Add64(out, directorySize);
    Add64(out, zip.directoryAt);
    Add32(out, 0x07064B50);
    Add32(out, 0);
    Add64(out, recordAt);
    Add32(out, 1);
  }
  zip.endAt = out.size();
  Add32(out, 0x06054B50);
  Add16(out, 0);
  Add16(out, 0);
  const auto count = static_cast<std::uint16_t>(options.zip64 ? 0xFFFF : members.size());
  Add16(out, count);
  Add16(out, count);
  Add32(out, options.zip64 ? Saturated : static_cast<std::uint32_t>(directorySize));
  Add32(out, options.zip64 ? Saturated : static_cast<std::uint32_t>(zip.directoryAt));
  Add16(out, static_cast<std::uint16_t>(options.comment.size()));
  AddText(out, options.comment);
  return zip;
}
