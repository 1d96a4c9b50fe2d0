// Encrypted Office files told by their streams and records, and PowerPoint's compressed project
// found through its VBA info atom.
#include "scan/office/CompoundFormat.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scan/BlockReader.h"
#include "scan/EInOutError.h"
#include "scan/MarkerSearch.h"
#include "scan/office/Bytes.h"
#include "scan/office/CompoundFile.h"
#include "scan/office/Inflate.h"

namespace office {

namespace {

// Word's file information block: its magic number, and the flag of an encrypted document.
constexpr std::uint16_t WordMagic = 0xA5EC;
constexpr std::size_t WordFlagsAt = 0x0A;
constexpr std::uint16_t WordEncrypted = 0x0100;
// Excel's records: the first substream ends at EOF; FILEPASS, in it, says the rest is encrypted.
constexpr std::uint16_t ExcelEof = 0x000A;
constexpr std::uint16_t ExcelFilePass = 0x002F;
// Records read of the first substream at most; a real one holds a few hundred.
constexpr std::size_t ExcelRecordLimit = 1U << 20U;
// PowerPoint's records.
constexpr std::uint16_t ContainerVersion = 0x0F;
constexpr std::uint16_t VbaInfoAtom = 0x0400;
constexpr std::uint16_t ExOleObjStg = 0x1011;
constexpr std::uint16_t PersistDirectoryAtom = 0x1772;
constexpr std::uint16_t CompressedInstance = 1;
constexpr std::size_t RecordHeaderSize = 8;
constexpr int ContainerDepthLimit = 16;

bool WordEncryptedFlag(const CompoundFile& compound, std::size_t word) {
  const std::vector<unsigned char> fib = compound.ReadStream(word, WordFlagsAt + 2);
  return fib.size() == WordFlagsAt + 2 && Get16(fib, 0) == WordMagic &&
         (Get16(fib, WordFlagsAt) & WordEncrypted) != 0;
}

bool ExcelFilePassRecord(const CompoundFile& compound, std::size_t workbook) {
  CompoundStream stream(compound, workbook);
  const std::uint64_t size = *stream.CurrentSize();
  std::uint64_t at = 0;
  for (std::size_t count = 0; count < ExcelRecordLimit && at + 4 <= size; ++count) {
    std::array<unsigned char, 4> header{};
    ReadExactly(stream, at, header);
    const std::uint16_t type = Get16(header, 0);
    if (type == ExcelFilePass) {
      return true;
    }
    if (type == ExcelEof) {
      return false;
    }
    at += 4U + Get16(header, 2);
  }
  return false;
}

struct Record {
  std::uint16_t version = 0;
  std::uint16_t instance = 0;
  std::uint16_t type = 0;
  std::uint32_t length = 0;
  std::uint64_t at = 0;  // of its header in the stream
};

// What the walk over PowerPoint's records found: the compressed storages, the persist objects'
// offsets and the VBA info atom's reference.
struct PowerPointRecords {
  std::vector<Record> compressedStorages;
  std::map<std::uint32_t, std::uint32_t> persistOffsets;
  std::optional<std::uint32_t> vbaReference;
  bool damaged = false;
};

void Walk(CompoundStream& stream, std::uint64_t begin, std::uint64_t end, int depth,
          PowerPointRecords& found) {
  for (std::uint64_t at = begin; at < end;) {
    if (end - at < RecordHeaderSize) {
      found.damaged = true;
      return;
    }
    std::array<unsigned char, RecordHeaderSize> header{};
    ReadExactly(stream, at, header);
    const Record record{static_cast<std::uint16_t>(Get16(header, 0) & 0x0FU),
                        static_cast<std::uint16_t>(Get16(header, 0) >> 4U), Get16(header, 2),
                        Get32(header, 4), at};
    const std::uint64_t body = at + RecordHeaderSize;
    if (record.length > end - body) {
      found.damaged = true;
      return;
    }
    if (record.version == ContainerVersion) {
      if (depth < ContainerDepthLimit) {
        Walk(stream, body, body + record.length, depth + 1, found);
      }
    } else if (record.type == ExOleObjStg && record.instance == CompressedInstance) {
      found.compressedStorages.push_back(record);
    } else if (record.type == VbaInfoAtom && record.length >= 4) {
      std::array<unsigned char, 4> reference{};
      ReadExactly(stream, body, reference);
      found.vbaReference = Get32(reference, 0);
    } else if (record.type == PersistDirectoryAtom) {
      // Entries of a first persist id and a count (20 and 12 bits), then that many offsets;
      // a later directory (a later edit) replaces what an earlier one said.
      std::vector<unsigned char> bytes(record.length);
      ReadExactly(stream, body, bytes);
      for (std::size_t entry = 0; entry + 4 <= bytes.size();) {
        const std::uint32_t first = Get32(bytes, entry) & 0xFFFFFU;
        const std::uint32_t count = Get32(bytes, entry) >> 20U;
        entry += 4;
        for (std::uint32_t index = 0; index < count && entry + 4 <= bytes.size(); ++index) {
          found.persistOffsets[first + index] = Get32(bytes, entry);
          entry += 4;
        }
      }
    }
    at = body + record.length;
  }
}

std::optional<HiddenProject> FindInPowerPoint(const CompoundFile& compound, std::size_t document) {
  CompoundStream stream(compound, document);
  PowerPointRecords found;
  Walk(stream, 0, *stream.CurrentSize(), 0, found);
  if (!found.vbaReference) {
    if (found.damaged) {
      throw EInOutError(FileCorrupt);
    }
    return std::nullopt;  // no project
  }
  // The storage the reference names comes first; then, where it names none of them, every other.
  std::vector<Record> storages = found.compressedStorages;
  std::vector<std::string> problems;
  const auto named = found.persistOffsets.find(*found.vbaReference);
  const auto first = std::find_if(storages.begin(), storages.end(), [&](const Record& record) {
    return named != found.persistOffsets.end() && record.at == named->second;
  });
  if (first != storages.end()) {
    std::rotate(storages.begin(), first, first + 1);
  } else {
    problems.emplace_back("the VBA info atom names no compressed storage");
  }
  bool tooLarge = false;
  bool damaged = found.damaged;
  for (const Record& record : storages) {
    const std::string about = "storage at offset " + std::to_string(record.at) + ": ";
    if (record.length < 4) {
      damaged = true;
      continue;
    }
    const Inflated inflated = Inflate(stream, record.at + RecordHeaderSize + 4, record.length - 4,
                                      HiddenBytesLimit, Wrapping::Zlib);
    if (inflated.overLimit) {
      tooLarge = true;
      problems.push_back(about + "inflates to more than " + std::to_string(HiddenBytesLimit) +
                         " bytes");
      continue;
    }
    if (inflated.damaged) {
      damaged = true;
      problems.push_back(about + "its data cannot be inflated");
    }
    std::array<unsigned char, 4> stated{};
    ReadExactly(stream, record.at + RecordHeaderSize, stated);
    if (!inflated.damaged && Get32(stated, 0) != inflated.bytes.size()) {
      problems.push_back(about + "stated size " + std::to_string(Get32(stated, 0)) +
                         ", inflates to " + std::to_string(inflated.bytes.size()) + " bytes");
    }
    const std::size_t marker = FindMarker(inflated.bytes);
    if (marker != NoMarker) {
      HiddenProject project;
      project.container = "PowerPoint compressed storage";
      project.storedAt = stream.FileOffset(record.at);
      project.markerOffset = marker;
      project.bytes = inflated.bytes;
      project.problems = std::move(problems);
      return project;
    }
  }
  if (tooLarge) {
    throw EInOutError(FileTooLarge);
  }
  if (damaged || first == storages.end()) {
    throw EInOutError(FileCorrupt);
  }
  return std::nullopt;
}

}  // namespace

bool StartsAsCompoundFile(std::span<const unsigned char> firstBytes) {
  return firstBytes.size() >= CompoundSignature.size() &&
         std::equal(CompoundSignature.begin(), CompoundSignature.end(), firstBytes.begin());
}

std::optional<HiddenProject> FindInCompoundFile(os::ByteSource& file, std::uint64_t size) {
  const CompoundFile compound(file, size);
  if (compound.RootChild(u"EncryptionInfo") && compound.RootChild(u"EncryptedPackage")) {
    throw EInOutError(FileEncrypted);
  }
  if (const auto word = compound.RootChild(u"WordDocument");
      word && WordEncryptedFlag(compound, *word)) {
    throw EInOutError(FileEncrypted);
  }
  for (const std::u16string_view name : {u"Workbook", u"Book"}) {
    if (const auto workbook = compound.RootChild(name);
        workbook && ExcelFilePassRecord(compound, *workbook)) {
      throw EInOutError(FileEncrypted);
    }
  }
  if (const auto document = compound.RootChild(u"PowerPoint Document")) {
    // A presentation saved with a password keeps its summary encrypted in this stream, and its
    // records encrypted too.
    if (compound.RootChild(u"EncryptedSummary")) {
      throw EInOutError(FileEncrypted);
    }
    return FindInPowerPoint(compound, *document);
  }
  return std::nullopt;
}

}  // namespace office

const HiddenFormat OfficeCompoundFormat{
    "Office compound file", office::StartsAsCompoundFile,
    [](os::ByteSource& file, std::uint64_t size, std::span<const unsigned char> /*firstBytes*/) {
      return office::FindInCompoundFile(file, size);
    }};
