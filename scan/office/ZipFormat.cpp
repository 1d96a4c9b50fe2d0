// The zip reader: the end record found from the file's end, the central directory it points to,
// and each member's local header and data, every length checked against the file before use.
#include "scan/office/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "scan/EInOutError.h"
#include "scan/MarkerSearch.h"
#include "scan/hidden/DecodedBytes.h"
#include "scan/office/Bytes.h"
#include "scan/office/CompoundFile.h"
#include "scan/office/Inflate.h"

namespace office {

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndSignature = 0x06054B50;
constexpr std::uint32_t Zip64EndSignature = 0x06064B50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::size_t EndSize = 22;
constexpr std::size_t Zip64EndSize = 56;
constexpr std::size_t Zip64LocatorSize = 20;
constexpr std::size_t MaxCommentSize = 0xFFFF;
constexpr std::uint16_t Zip64ExtraTag = 0x0001;
constexpr std::uint16_t EncryptedFlag = 0x0001;
constexpr std::uint16_t StoredMethod = 0;
constexpr std::uint16_t DeflatedMethod = 8;
// The central directory is read whole; a real one of an Office file is a few kilobytes.
constexpr std::uint64_t CentralDirectoryLimit = HiddenBytesLimit;
// What tells whether a member is a compound file or a zip.
constexpr std::size_t PeekSize = 8;

struct Member {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t storedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t headerAt = 0;
  std::uint64_t dataAt = 0;  // after the local header has been read
};

// What a look into one zip came to, zips inside it included.
struct Look {
  std::vector<std::string> problems;
  bool encryptedUnseen = false;  // an encrypted member might hold the project
  bool tooLargeUnseen = false;   // a member past the limits might
  bool damagedUnseen = false;    // the archive or a member could not be read
  std::uint64_t budget = ZipInflatedTotalLimit;

  void Unseen(bool& reason, std::string problem) {
    reason = true;
    problems.push_back(std::move(problem));
  }
};

bool IsZip(std::span<const unsigned char> bytes) {
  return bytes.size() >= 4 && Get32(bytes, 0) == LocalHeaderSignature;
}

bool IsCompoundFile(std::span<const unsigned char> bytes) {
  return bytes.size() >= CompoundSignature.size() &&
         std::equal(CompoundSignature.begin(), CompoundSignature.end(), bytes.begin());
}

// Where the central directory lies: its offset, its size and its count of entries; where it must
// end (the end record, or zip64's). None, with a problem, when no end record can be found.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
  std::uint64_t endsBefore = 0;
};

std::optional<Directory> FindDirectory(os::ByteSource& file, std::uint64_t size, Look& look) {
  const auto tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, EndSize + MaxCommentSize));
  const std::vector<unsigned char> tail = ReadRange(file, size - tailSize, tailSize);
  // The last end record whose comment fits before the file's end.
  std::optional<std::size_t> end;
  for (std::size_t at = tailSize >= EndSize ? tailSize - EndSize + 1 : 0; at-- > 0;) {
    if (Get32(tail, at) == EndSignature && at + EndSize + Get16(tail, at + 20) <= tailSize) {
      end = at;
      break;
    }
  }
  if (!end) {
    look.Unseen(look.damagedUnseen, "no end of central directory record");
    return std::nullopt;
  }
  const std::uint64_t endAt = size - tailSize + *end;
  if (Get16(tail, *end + 4) != 0 || Get16(tail, *end + 6) != 0) {
    look.Unseen(look.damagedUnseen, "an archive on several disks");
    return std::nullopt;
  }
  Directory directory{Get32(tail, *end + 16), Get32(tail, *end + 12), Get16(tail, *end + 10),
                      endAt};
  const bool zip64 =
      directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF || directory.entries == 0xFFFF;
  if (zip64) {
    if (endAt < Zip64LocatorSize) {
      look.Unseen(look.damagedUnseen, "no zip64 end of central directory locator");
      return std::nullopt;
    }
    const std::vector<unsigned char> locator =
        ReadRange(file, endAt - Zip64LocatorSize, Zip64LocatorSize);
    const std::uint64_t recordAt = Get64(locator, 8);
    if (Get32(locator, 0) != Zip64LocatorSignature || recordAt > endAt - Zip64LocatorSize ||
        endAt - Zip64LocatorSize - recordAt < Zip64EndSize) {
      look.Unseen(look.damagedUnseen, "no zip64 end of central directory record");
      return std::nullopt;
    }
    const std::vector<unsigned char> record = ReadRange(file, recordAt, Zip64EndSize);
    if (Get32(record, 0) != Zip64EndSignature) {
      look.Unseen(look.damagedUnseen, "no zip64 end of central directory record");
      return std::nullopt;
    }
    directory = {Get64(record, 48), Get64(record, 40), Get64(record, 32), recordAt};
  }
  if (directory.offset > directory.endsBefore ||
      directory.size > directory.endsBefore - directory.offset) {
    look.Unseen(look.damagedUnseen, "the central directory (" + std::to_string(directory.size) +
                                        " bytes at offset " + std::to_string(directory.offset) +
                                        ") lies past its end record");
    return std::nullopt;
  }
  if (directory.size > CentralDirectoryLimit) {
    look.Unseen(look.tooLargeUnseen, "a central directory of " + std::to_string(directory.size) +
                                         " bytes, more than " +
                                         std::to_string(CentralDirectoryLimit));
    return std::nullopt;
  }
  return directory;
}

// Replaces the 32-bit fields that say "in zip64's extra field" by the values there.
void ReadZip64Extra(std::span<const unsigned char> extra, Member& member, bool sizeIn,
                    bool storedSizeIn, bool headerIn) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t tag = Get16(extra, at);
    const std::size_t length = Get16(extra, at + 2);
    if (at + 4 + length > extra.size()) {
      return;
    }
    if (tag == Zip64ExtraTag) {
      const std::span<const unsigned char> field = extra.subspan(at + 4, length);
      std::size_t next = 0;
      for (auto [wanted, value] :
           {std::pair{sizeIn, &member.size}, std::pair{storedSizeIn, &member.storedSize},
            std::pair{headerIn, &member.headerAt}}) {
        if (wanted && next + 8 <= field.size()) {
          *value = Get64(field, next);
          next += 8;
        }
      }
      return;
    }
    at += 4 + length;
  }
}

std::vector<Member> ReadMembers(std::span<const unsigned char> directory, std::uint64_t entries,
                                Look& look) {
  std::vector<Member> members;
  std::size_t at = 0;
  while (members.size() < entries && at + CentralHeaderSize <= directory.size()) {
    if (Get32(directory, at) != CentralHeaderSignature) {
      look.Unseen(look.damagedUnseen, "the central directory's entry " +
                                          std::to_string(members.size()) + " is damaged");
      return members;
    }
    const std::size_t nameSize = Get16(directory, at + 28);
    const std::size_t extraSize = Get16(directory, at + 30);
    const std::size_t commentSize = Get16(directory, at + 32);
    const std::size_t next = at + CentralHeaderSize + nameSize + extraSize + commentSize;
    if (next > directory.size()) {
      break;
    }
    Member member;
    const auto* name = directory.data() + at + CentralHeaderSize;
    member.name.assign(name, name + nameSize);
    member.flags = Get16(directory, at + 8);
    member.method = Get16(directory, at + 10);
    member.crc = Get32(directory, at + 16);
    member.storedSize = Get32(directory, at + 20);
    member.size = Get32(directory, at + 24);
    member.headerAt = Get32(directory, at + 42);
    ReadZip64Extra(directory.subspan(at + CentralHeaderSize + nameSize, extraSize), member,
                   member.size == 0xFFFFFFFF, member.storedSize == 0xFFFFFFFF,
                   member.headerAt == 0xFFFFFFFF);
    members.push_back(std::move(member));
    at = next;
  }
  if (members.size() < entries) {
    look.Unseen(look.damagedUnseen, "the central directory ends after " +
                                        std::to_string(members.size()) + " of its " +
                                        std::to_string(entries) + " entries");
  }
  return members;
}

// Reads each member's local header; drops, with a problem, those whose data does not lie before
// the central directory, and tells of members whose data overlap.
void PlaceMembers(os::ByteSource& file, std::uint64_t directoryAt, std::vector<Member>& members,
                  Look& look) {
  std::vector<Member> placed;
  for (Member& member : members) {
    const std::string about = "member " + member.name + ": ";
    if (member.headerAt > directoryAt || directoryAt - member.headerAt < LocalHeaderSize) {
      look.Unseen(look.damagedUnseen, about + "its local header lies past the central directory");
      continue;
    }
    const std::vector<unsigned char> header = ReadRange(file, member.headerAt, LocalHeaderSize);
    if (Get32(header, 0) != LocalHeaderSignature) {
      look.Unseen(look.damagedUnseen,
                  about + "no local header at offset " + std::to_string(member.headerAt));
      continue;
    }
    member.dataAt = member.headerAt + LocalHeaderSize + Get16(header, 26) + Get16(header, 28);
    if (member.dataAt > directoryAt || member.storedSize > directoryAt - member.dataAt) {
      look.Unseen(look.damagedUnseen, about + "its data runs past the central directory");
      continue;
    }
    placed.push_back(std::move(member));
  }
  members = std::move(placed);
  std::vector<const Member*> byPlace;
  byPlace.reserve(members.size());
  for (const Member& member : members) {
    byPlace.push_back(&member);
  }
  std::sort(byPlace.begin(), byPlace.end(),
            [](const Member* a, const Member* b) { return a->headerAt < b->headerAt; });
  const Member* reaching = nullptr;  // of the members so far, the one whose data ends last
  for (const Member* member : byPlace) {
    if (reaching != nullptr && member->headerAt < reaching->dataAt + reaching->storedSize) {
      look.problems.push_back("members " + reaching->name + " and " + member->name + " overlap");
    }
    if (reaching == nullptr ||
        member->dataAt + member->storedSize > reaching->dataAt + reaching->storedSize) {
      reaching = member;
    }
  }
}

// The member's bytes up to `limit`, stored or inflated.
Inflated MemberBytes(os::ByteSource& file, const Member& member, std::size_t limit) {
  if (member.method == StoredMethod) {
    Inflated stored;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(member.storedSize, limit));
    stored.bytes = ReadRange(file, member.dataAt, count);
    stored.ended = count == member.storedSize;
    stored.overLimit = !stored.ended;
    return stored;
  }
  return Inflate(file, member.dataAt, member.storedSize, limit, Wrapping::Raw);
}

std::optional<HiddenProject> LookInto(os::ByteSource& file, std::uint64_t size, int depth,
                                      Look& look);

// Looks into one member: its first bytes, and all of it when it is a compound file or a zip.
std::optional<HiddenProject> LookIntoMember(os::ByteSource& file, const Member& member, int depth,
                                            Look& look) {
  const std::string about = "member " + member.name + ": ";
  if ((member.flags & EncryptedFlag) != 0) {
    look.Unseen(look.encryptedUnseen, about + "encrypted");
    return std::nullopt;
  }
  if (member.method != StoredMethod && member.method != DeflatedMethod) {
    look.Unseen(look.damagedUnseen,
                about + "compression method " + std::to_string(member.method) + " is not read");
    return std::nullopt;
  }
  const Inflated first = MemberBytes(file, member, PeekSize);
  const bool compound = IsCompoundFile(first.bytes);
  const bool zip = IsZip(first.bytes);
  if (!compound && !zip) {
    if (first.damaged && first.bytes.size() < PeekSize) {
      look.Unseen(look.damagedUnseen, about + "its data cannot be inflated");
    }
    return std::nullopt;
  }
  if (zip && depth + 1 >= ZipOpenedDepth) {
    look.Unseen(look.damagedUnseen, about + "a zip inside a zip inside a zip is not opened");
    return std::nullopt;
  }
  const auto limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(HiddenBytesLimit, look.budget));
  Inflated all = MemberBytes(file, member, limit);
  look.budget -= all.bytes.size();
  if (all.overLimit) {
    look.Unseen(look.tooLargeUnseen,
                limit == HiddenBytesLimit
                    ? about + "inflates to more than " + std::to_string(HiddenBytesLimit) + " bytes"
                    : about + "the members inflate to more than " +
                          std::to_string(ZipInflatedTotalLimit) + " bytes in all");
    return std::nullopt;
  }
  if (all.damaged) {
    look.Unseen(look.damagedUnseen, about + "its data cannot be inflated after " +
                                        std::to_string(all.bytes.size()) + " bytes");
    return std::nullopt;
  }
  if (all.bytes.size() != member.size) {
    look.problems.push_back(about + "stated size " + std::to_string(member.size) +
                            ", inflates to " + std::to_string(all.bytes.size()) + " bytes");
  } else if (crc32(0, all.bytes.data(), static_cast<uInt>(all.bytes.size())) != member.crc) {
    look.problems.push_back(about + "its check sum does not match its bytes");
  }
  if (compound) {
    const std::size_t marker = FindMarker(all.bytes);
    if (marker == NoMarker) {
      return std::nullopt;
    }
    HiddenProject project;
    project.container = "zip member " + member.name;
    project.storedAt = member.headerAt;
    project.markerOffset = marker;
    project.bytes = std::move(all.bytes);
    return project;
  }
  DecodedBytes inner(all.bytes);
  look.problems.push_back(about + "a zip inside the zip");
  const std::size_t problemsBefore = look.problems.size();
  std::optional<HiddenProject> project = LookInto(inner, all.bytes.size(), depth + 1, look);
  for (std::size_t index = problemsBefore; index < look.problems.size(); ++index) {
    look.problems[index] = about + look.problems[index];
  }
  if (project) {
    project->container = "zip member " + member.name + ", " + project->container;
    project->storedAt = member.headerAt;
    // The inner bytes are their own copy; `all` goes with this call.
  }
  return project;
}

std::optional<HiddenProject> LookInto(os::ByteSource& file, std::uint64_t size, int depth,
                                      Look& look) {
  const std::optional<Directory> directory = FindDirectory(file, size, look);
  if (!directory) {
    return std::nullopt;
  }
  const std::vector<unsigned char> entries =
      ReadRange(file, directory->offset, static_cast<std::size_t>(directory->size));
  std::vector<Member> members = ReadMembers(entries, directory->entries, look);
  PlaceMembers(file, directory->offset, members, look);
  for (const Member& member : members) {
    if (auto project = LookIntoMember(file, member, depth, look)) {
      return project;
    }
  }
  return std::nullopt;
}

}  // namespace

bool StartsAsZip(std::span<const unsigned char> firstBytes) { return IsZip(firstBytes); }

std::optional<HiddenProject> FindInZip(os::ByteSource& file, std::uint64_t size) {
  Look look;
  std::optional<HiddenProject> project = LookInto(file, size, 0, look);
  if (project) {
    project->problems = std::move(look.problems);
    return project;
  }
  if (look.encryptedUnseen) {
    throw EInOutError(FileEncrypted);
  }
  if (look.tooLargeUnseen) {
    throw EInOutError(FileTooLarge);
  }
  if (look.damagedUnseen) {
    throw EInOutError(FileCorrupt);
  }
  return std::nullopt;
}

}  // namespace office

const HiddenFormat ZipFormat{
    "Office zip file", office::StartsAsZip,
    [](os::ByteSource& file, std::uint64_t size, std::span<const unsigned char> /*firstBytes*/) {
      return office::FindInZip(file, size);
    }};
