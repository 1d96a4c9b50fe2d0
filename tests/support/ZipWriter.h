// A writer of zip archives for tests, as the zip format lays them out: a local header, the data
// (deflated with zlib, or stored) and, where asked, a data descriptor after it, for each member;
// then the central directory and its end record, with an archive comment, and for zip64 the zip64
// end record and its locator, with each entry's sizes and offset in a zip64 extra field. The
// written archive tells where its structures are, so that a test can damage exactly one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipMember {
  std::string name{};
  std::vector<unsigned char> bytes{};
  std::uint16_t method = 8;     // 8 deflated, 0 stored
  bool dataDescriptor = false;  // sizes and check after the data, zeros in the local header
  // The general purpose flag of encryption, with the 12 bytes of a traditional encryption header
  // before data that is not this member's bytes in clear.
  bool encrypted = false;
};

struct WrittenZip {
  std::vector<unsigned char> bytes;
  std::vector<std::uint64_t> localHeaders;  // of each member, in order
  std::vector<std::uint64_t> centralHeaders;
  std::uint64_t directoryAt = 0;
  std::uint64_t endAt = 0;  // of the end of central directory record

  [[nodiscard]] std::uint32_t Get32(std::uint64_t offset) const;
  void Put16(std::uint64_t offset, std::uint16_t value);
  void Put32(std::uint64_t offset, std::uint32_t value);
};

struct ZipOptions {
  std::string comment{};
  bool zip64 = false;  // every entry and the end record in their zip64 forms
};

WrittenZip WriteZip(const std::vector<ZipMember>& members, const ZipOptions& options = {});

// Raw deflate data of `bytes`, as a zip member holds it; zlib's form with `zlibWrapped`.
std::vector<unsigned char> Deflated(const std::vector<unsigned char>& bytes,
                                    bool zlibWrapped = false);
