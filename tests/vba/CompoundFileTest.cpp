// The compound file reader on files of both versions, with streams in the mini stream and in
// sectors of their own, a FAT that needs DIFAT sectors, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CompoundFileWriter.h"
#include "tests/support/RowName.h"
#include "vba/CompoundFile.h"
#include "vba/EFormatError.h"
#include "vba/VbaProject.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The FAT value that closes a sector chain. The damage rows write it into the middle of a chain to
// cut it short.
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;

// Test content that differs from sector to sector: the values repeat after 251 bytes, which
// divides neither 64 nor 512. With seed 1, byte 0 is 1 and byte 512 is (512 * 31 + 1) % 251 = 60,
// so sectors read in the wrong order show up in a comparison. Seeds below 251 that differ give
// streams that differ at each byte, so a mix-up of two streams shows as well.
Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t at = 0; at < size; ++at) {
    bytes[at] = static_cast<unsigned char>((at * 31 + seed) % 251);
  }
  return bytes;
}

// Walks down from entry 0, the root storage, one name of the path at a time, and gives nothing as
// soon as a name has no child. For "VBA/dir" it looks up "VBA" in the root, then "dir" in the
// entry found. An empty path looks up an empty name; it does not stand for the root here, as it
// does in the writer's EntryOffset.
std::optional<std::size_t> Find(const vba::CompoundFile& file, const std::u16string& path) {
  std::size_t entry = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    // After the last slash find gives npos. Without the clamp to the path's size, slash + 1 would
    // wrap round to 0 and the walk would start again instead of ending.
    const std::size_t slash = std::min(path.find(u'/', start), path.size());
    const auto child = file.Child(entry, path.substr(start, slash - start));
    if (!child) {
      return std::nullopt;
    }
    entry = *child;
    start = slash + 1;
  }
  return entry;
}

// A stream for the writer to add: the storages on its path are separated by slashes, and its
// content is a Pattern of this size.
struct Stream {
  std::u16string path;
  std::size_t size;
};

struct WellFormedCompoundFileRow {
  const char* name;
  unsigned version;
  std::vector<Stream> streams;
};

// The sizes lie on both sides of the limit of 4096 bytes: 4095 still goes to the mini stream, 4096
// gets sectors of its own. Among the small ones, 64 fills one mini sector exactly, 1 leaves it
// nearly empty, and 0 needs no sector at all.
std::vector<WellFormedCompoundFileRow> WellFormedCompoundFileRows() {
  return {
      {"version 3, mini streams", 3, {{u"PROJECT", 300}, {u"VBA/dir", 64}, {u"VBA/Module1", 1}}},
      {"version 3, regular streams", 3, {{u"Big", 5000}, {u"VBA/Other", 4096}, {u"Small", 4095}}},
      {"version 4, both", 4, {{u"Big", 10000}, {u"VBA/Small", 100}, {u"VBA/Empty", 0}}},
      {"many entries",
       3,
       {{u"S/a", 10},
        {u"S/b", 20},
        {u"S/c", 30},
        {u"S/dd", 40},
        {u"S/e", 50},
        {u"S/ffff", 60},
        {u"S/T/g", 70},
        {u"S/T/h", 80},
        {u"S/Long stream name of 31 units", 90}}},
      // 7.5 MB of 512-byte sectors need more FAT sectors than the header's 109 entries list.
      {"FAT listed by DIFAT", 3, {{u"Filler", 7500000}, {u"VBA/dir", 200}}},
  };
}

// gtest finds this by argument lookup and prints the row's name in its messages instead of the
// bytes of the struct.
void PrintTo(const WellFormedCompoundFileRow& row, std::ostream* out) { *out << row.name; }

class WellFormedCompoundFile : public testing::TestWithParam<WellFormedCompoundFileRow> {};

// A round trip: what the writer put at each path must come back with the same content, and the
// reader must place its entry at the byte offset where the writer put it.
TEST_P(WellFormedCompoundFile, HasEveryStreamRead) {
  const WellFormedCompoundFileRow& test = GetParam();
  CompoundFileWriter writer(test.version);
  for (std::size_t at = 0; at < test.streams.size(); ++at) {
    // The stream's index is its seed, so the comparison below fails if the reader returns another
    // stream's content.
    writer.AddStream(test.streams[at].path, Pattern(test.streams[at].size, at));
  }
  const auto written = writer.Write();
  // Makes sure that this row really reaches the DIFAT. The text must stay equal to the name in the
  // table, or the check is passed over without notice.
  if (std::string(test.name) == "FAT listed by DIFAT") {
    ASSERT_FALSE(written.difatSectors.empty());
  }
  const vba::CompoundFile file(written.bytes);
  EXPECT_EQ(file.Problem(), std::nullopt) << test.name;
  for (std::size_t at = 0; at < test.streams.size(); ++at) {
    const auto entry = Find(file, test.streams[at].path);
    ASSERT_TRUE(entry) << test.name << " " << vba::Utf8Name(test.streams[at].path);
    EXPECT_EQ(file.ReadStream(*entry), Pattern(test.streams[at].size, at)) << test.name;
    EXPECT_EQ(file.EntryAt(written.EntryOffset(test.streams[at].path)), entry) << test.name;
  }
  // The directory fills whole sectors with entries of 128 bytes, so some at its end may be unused
  // and are left out. The count shows entries in use that the lookups by path would not notice,
  // such as one too many.
  const auto inUse = std::ranges::count_if(
      file.Entries(), [](const auto& entry) { return entry.type != vba::EntryType::Unused; });
  EXPECT_EQ(static_cast<std::size_t>(inUse), written.entries.size()) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, WellFormedCompoundFile,
                         testing::ValuesIn(WellFormedCompoundFileRows()),
                         [](const testing::TestParamInfo<WellFormedCompoundFileRow>& info) {
                           // The names hold spaces and commas, which gtest does not accept in the
                           // name of a parameterized test.
                           return RowName(info.param.name);
                         });

// A stream size's high 32 bits: a version 3 file may leave junk there, to be ignored; in version 4
// they count, and a size past the file is a damage.
struct SizeHighHalf {
  const char* name;
  unsigned version;
  std::size_t streamSize;  // under 4096 in the mini stream, else in sectors of its own
  // True where the junk must be ignored and the content come back whole, false where ReadStream
  // must throw.
  bool read;
};

std::ostream& operator<<(std::ostream& out, const SizeHighHalf& row) { return out << row.name; }

class StreamSizeHighHalf : public testing::TestWithParam<SizeHighHalf> {};

// The writer makes a sound file, then the high half of one stream's size is overwritten. Opening
// the file and finding the entry must succeed in both versions; only reading the stream may fail,
// and only in version 4.
TEST_P(StreamSizeHighHalf, IsIgnoredInVersion3Only) {
  const SizeHighHalf& row = GetParam();
  CompoundFileWriter writer(row.version);
  writer.AddStream(u"VBA/Module1", Pattern(row.streamSize, 7));
  WrittenCompoundFile written = writer.Write();
  // The size is a field of 64 bits at 0x78 of the directory entry, so 0x7C is its upper half.
  // Taken at its word, it makes a size far past any file written here.
  written.Put32(written.EntryOffset(u"VBA/Module1") + 0x7C, 0xDEADBEEF);
  const vba::CompoundFile file(written.bytes);
  const auto entry = Find(file, u"VBA/Module1");
  ASSERT_TRUE(entry);
  if (row.read) {
    // The entry itself must already show the size without the junk, not only the content read
    // through it.
    EXPECT_EQ(file.Entries()[*entry].size, row.streamSize);
    EXPECT_EQ(file.ReadStream(*entry), Pattern(row.streamSize, 7));
  } else {
    EXPECT_THROW((void)file.ReadStream(*entry), vba::EFormatError);
  }
}

INSTANTIATE_TEST_SUITE_P(CompoundFile, StreamSizeHighHalf,
                         testing::Values(SizeHighHalf{"Version3Mini", 3, 300, true},
                                         SizeHighHalf{"Version3Regular", 3, 5000, true},
                                         SizeHighHalf{"Version4Regular", 4, 5000, false}),
                         [](const testing::TestParamInfo<SizeHighHalf>& info) {
                           // These names are plain identifiers already, so they serve as test
                           // names unchanged.
                           return std::string(info.param.name);
                         });

// Case is ignored beyond ASCII too: U+00E9 matches its capital U+00C9. The accent still counts, so
// a plain E in its place finds nothing.
TEST(CompoundFile, ComparesNamesInAnyCase) {
  CompoundFileWriter writer;
  writer.AddStream(u"VBA/dir", Pattern(10, 1));
  writer.AddStream(u"VBA/Modul\u00E9", Pattern(10, 2));
  const auto written = writer.Write();
  const vba::CompoundFile file(written.bytes);
  EXPECT_TRUE(Find(file, u"vba/DIR"));
  EXPECT_TRUE(Find(file, u"VBA/MODUL\u00E9"));
  EXPECT_TRUE(Find(file, u"VBA/MODUL\u00C9"));
  EXPECT_FALSE(Find(file, u"VBA/MODULE"));
}

// The writer's trees and the reader's comparison agree on the format's order of names.
TEST(CompoundFile, WalksSiblingsInTheFormatsOrderOfNames) {
  // Names of several lengths and scripts, given out of order. Those of one unit, for example, must
  // come out as A, b, _, U+00E1, U+03C9, U+0430, U+0414: each is compared by its capital, and the
  // capital of U+0430 is U+0410, before U+0414.
  const std::vector<std::u16string> names = {
      u"b",       u"A",       u"_",       u"\u00E1",   u"\u00C1b",      u"\u0159a",
      u"\u0158B", u"\u00FFz", u"\u0178y", u"\u03C9",   u"\u0414",       u"\u0451x",
      u"\u0430",  u"Module1", u"MODULE2", u"module10", u"Kreslen\u00ED"};
  CompoundFileWriter writer;
  for (const std::u16string& name : names) {
    writer.AddStream(u"VBA/" + name, Pattern(10, 1));
  }
  const auto written = writer.Write();
  const vba::CompoundFile file(written.bytes);
  const auto vba = file.Child(0, u"VBA");
  ASSERT_TRUE(vba);
  const auto& children = file.Children(*vba);
  ASSERT_EQ(children.size(), names.size());
  for (std::size_t at = 1; at < children.size(); ++at) {
    // Strictly less, so a name that came twice would fail as well as one out of order.
    EXPECT_LT(vba::CompareEntryNames(file.Entries()[children[at - 1]].name,
                                     file.Entries()[children[at]].name),
              0)
        << vba::Utf8Name(file.Entries()[children[at]].name);
  }
}

struct NameOrder {
  const char* what;
  std::u16string left;
  std::u16string right;
  int order;  // CompareEntryNames's sign
};

void PrintTo(const NameOrder& row, std::ostream* out) { *out << row.what; }

class EntryNameOrder : public testing::TestWithParam<NameOrder> {};

// A shorter name first; then unit by unit, each in upper case by Unicode's simple mapping.
TEST_P(EntryNameOrder, IsTheFormats) {
  const NameOrder& row = GetParam();
  const int order = vba::CompareEntryNames(row.left, row.right);
  // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1: a result of -5
  // gives 0 - 1 = -1. The reverse comparison must give the opposite sign, and SameEntryName must
  // agree with a result of 0.
  EXPECT_EQ((order > 0) - (order < 0), row.order);
  const int reverse = vba::CompareEntryNames(row.right, row.left);
  EXPECT_EQ((reverse > 0) - (reverse < 0), -row.order);
  EXPECT_EQ(vba::SameEntryName(row.left, row.right), row.order == 0);
}

// Some rows turn on the upper case: "a" counts as 0x41, before "_" at 0x5F and "B" at 0x42, though
// its own unit 0x61 comes after both. U+00DF has only a capital of two letters, so it stays 0xDF
// and comes after "S" at 0x53. The last two rows would compare as equal if lone surrogates were
// turned into U+FFFD on the way.
INSTANTIATE_TEST_SUITE_P(
    Rows, EntryNameOrder,
    testing::Values(
        NameOrder{"ASCII in any case", u"Module1", u"MODULE1", 0},
        NameOrder{"shorter first, whatever its letters", u"ZZ", u"aaa", -1},
        NameOrder{"letters in upper case before other signs", u"a", u"_", -1},
        NameOrder{"upper case decides, not the units", u"a", u"B", -1},
        NameOrder{"Czech letters", u"Kreslen\u00ED \u0159", u"KRESLEN\u00CD \u0158", 0},
        NameOrder{"y with diaeresis", u"\u00FF", u"\u0178", 0},
        NameOrder{"Greek", u"\u03C3\u03B1", u"\u03A3\u0391", 0},
        NameOrder{"Cyrillic", u"\u043C\u043E\u0434", u"\u041C\u041E\u0414", 0},
        NameOrder{"sharp s has no capital of one unit", u"\u00DF", u"S", 1},
        NameOrder{"a control character is a unit of its own", u"Mod\x01", u"Mod\x02", -1},
        NameOrder{"lone surrogates compare as they are", u"Mod\xD800", u"Mod\xDC00", -1},
        NameOrder{"U+FFFD is no lone surrogate", u"Mod\uFFFD", u"Mod\xD800", 1}),
    [](const testing::TestParamInfo<NameOrder>& info) { return RowName(info.param.what); });

// An offset counts only where an entry in use begins: the root's, for the empty path, does; one
// two bytes into an entry or in the header does not.
TEST(DirectoryHasEntryAt, TellsWhereTheDirectoryHoldsEntriesInUse) {
  CompoundFileWriter writer(4);
  writer.AddStream(u"VBA/_VBA_PROJECT", Pattern(7, 1));
  const auto written = writer.Write();
  const std::uint64_t entry = written.EntryOffset(u"VBA/_VBA_PROJECT");
  EXPECT_TRUE(vba::DirectoryHasEntryAt(written.bytes, entry));
  EXPECT_TRUE(vba::DirectoryHasEntryAt(written.bytes, written.EntryOffset(u"")));
  EXPECT_FALSE(vba::DirectoryHasEntryAt(written.bytes, entry + 2));
  EXPECT_FALSE(vba::DirectoryHasEntryAt(written.bytes, entry + 128));  // an unused entry
  EXPECT_FALSE(vba::DirectoryHasEntryAt(written.bytes, 0));
  // Without its first 512 bytes the data no longer begins with the signature, so nothing is found,
  // although entry - 512 still points at the same entry's bytes.
  EXPECT_FALSE(vba::DirectoryHasEntryAt(std::span(written.bytes).subspan(512), entry - 512));
  // A file that goes on past the compound file is read all the same.
  Bytes longer = written.bytes;
  longer.resize(longer.size() + 10000, 0xAA);
  EXPECT_TRUE(vba::DirectoryHasEntryAt(longer, entry));
}

// A file of version 3 with a stream in sectors of its own and one in the mini stream, damaged by
// `damage`; reading its header and directory, then both streams, must end in `problem`.
struct Damage {
  const char* name;
  std::function<void(WrittenCompoundFile&)> damage;
  std::string problem;
};

// The damage rows rely on this layout. Big takes 10 sectors of 512 bytes, Small 4 mini sectors of
// 64. The root, VBA and the three streams make 5 entries; at four to a sector the directory has 8,
// so entry 7 is unused.
WrittenCompoundFile Sample() {
  CompoundFileWriter writer;
  writer.AddStream(u"Big", Pattern(5000, 1));
  writer.AddStream(u"VBA/Small", Pattern(200, 2));
  writer.AddStream(u"VBA/Other", Pattern(100, 3));
  return writer.Write();
}

// Gathers both ways in which the reader tells of a problem: an exception from opening or reading,
// or one that the file keeps and gives from Problem().
std::string ProblemOf(const WrittenCompoundFile& written) {
  try {
    const vba::CompoundFile file(written.bytes);
    for (const auto& path : {u"Big", u"VBA/Small", u"VBA/Other"}) {
      // Damage to the directory can make a stream impossible to find. It is then passed over, so
      // that the problem kept by the file is what comes back.
      if (const auto entry = Find(file, path)) {
        (void)file.ReadStream(*entry);
      }
    }
    return file.Problem().value_or("no problem");
  } catch (const vba::EFormatError& error) {
    return error.what();
  }
}

// The offsets and expected messages come from a sample written here, while the test damages
// another one, so the writer must lay out the same streams alike each time. The lambdas capture
// their numbers by value because they run after this function has returned.
std::vector<Damage> DamagedCompoundFileRows() {
  const WrittenCompoundFile sample = Sample();
  const std::uint32_t big = sample.StartSector(u"Big");
  const std::uint32_t small = sample.StartSector(u"VBA/Small");
  const std::uint32_t directory = sample.directorySectors.front();
  // The header takes up the first 512 bytes and is not counted as a sector.
  const std::string sectors = std::to_string(sample.bytes.size() / 512 - 1);
  const std::uint32_t vba = sample.entries.at(u"VBA");
  // In "chain that ends early" the mark goes to big + 1, so the chain is big, big + 1: 2 of the 10
  // sectors, which relies on Big's sectors lying in a row. The two cuts at the end rely on the FAT
  // being the last sector. Without 300 bytes, 212 of it remain and it still counts as a sector,
  // but runs past the end. Without 700 it is gone, and the one before, 188 bytes short, still
  // counts: one sector fewer than before.
  return {
      {"cut inside the header", [](auto& file) { file.bytes.resize(100); },
       "compound file header ends at byte 100, inside a field of 4 bytes at byte 100"},
      {"no signature", [](auto& file) { file.bytes[7] = 0; },
       "no compound file signature at byte 0"},
      {"version 5", [](auto& file) { file.Put16(0x1A, 5); },
       "compound file version 5 is neither 3 nor 4"},
      {"sector shift 10", [](auto& file) { file.Put16(0x1E, 10); },
       "sector shift 10 is neither 9 nor 12"},
      {"more FAT sectors than the file has", [](auto& file) { file.Put32(0x2C, 0x7FFFFFFF); },
       "header declares 2147483647 FAT sectors; the file has " + sectors + " sectors"},
      {"a FAT sector outside the file", [](auto& file) { file.Put32(0x4C, 0x00FFFFFF); },
       "FAT sector 16777215 lies outside the file's " + sectors + " sectors"},
      {"more FAT sectors than the header lists", [](auto& file) { file.Put32(0x2C, 2); },
       "FAT sector FREESECT lies outside the file's " + sectors + " sectors"},
      {"directory that loops",
       [directory](auto& file) { file.Put32(file.FatEntryOffset(directory), directory); },
       "sector chain of the directory loops back to sector " + std::to_string(directory)},
      {"directory outside the file", [](auto& file) { file.Put32(0x30, 5000); },
       "sector chain of the directory reaches sector 5000, outside the file's " + sectors +
           " sectors"},
      {"root that is no root", [](auto& file) { file.bytes[file.EntryOffset(u"") + 0x42] = 1; },
       "directory entry 0 is not the root storage"},
      {"chain that loops", [big](auto& file) { file.Put32(file.FatEntryOffset(big + 3), big); },
       "sector chain of the stream Big loops back to sector " + std::to_string(big)},
      {"chain outside the file",
       [big](auto& file) { file.Put32(file.FatEntryOffset(big), 0x00FFFFFF); },
       "sector chain of the stream Big reaches sector 16777215, outside the file's " + sectors +
           " sectors"},
      {"chain that ends early",
       [big](auto& file) { file.Put32(file.FatEntryOffset(big + 1), EndOfChain); },
       "sector chain of the stream Big ends after 2 of its 10 sectors"},
      {"size larger than the file",
       [](auto& file) { file.Put32(file.EntryOffset(u"Big") + 0x78, 0xFFFFFFF0); },
       "the stream Big declares 4294967280 bytes, more than the file's " +
           std::to_string(sample.bytes.size())},
      {"mini chain that loops",
       [small](auto& file) { file.Put32(file.MiniFatEntryOffset(small + 1), small); },
       "mini sector chain of the stream Small loops back to mini sector " + std::to_string(small)},
      {"mini chain outside the mini stream",
       [small](auto& file) { file.Put32(file.MiniFatEntryOffset(small), 900); },
       "mini sector chain of the stream Small reaches mini sector 900 after 64 of its 200 bytes"},
      {"mini stream larger than the file",
       [](auto& file) { file.Put32(file.EntryOffset(u"") + 0x78, 0x7FFFFFFF); },
       "the mini stream declares 2147483647 bytes, more than the file's " +
           std::to_string(sample.bytes.size())},
      {"storage that holds itself",
       [vba](auto& file) { file.Put32(file.EntryOffset(u"VBA") + 0x4C, vba); },
       "directory entry " + std::to_string(vba) + " links back to entry " + std::to_string(vba)},
      {"sibling past the directory",
       [](auto& file) { file.Put32(file.EntryOffset(u"VBA/Other") + 0x44, 1000); },
       "directory entry " + std::to_string(sample.entries.at(u"VBA/Other")) +
           " links to entry 1000, past the directory's 8 entries"},
      {"sibling that is unused",
       [](auto& file) { file.Put32(file.EntryOffset(u"VBA/Other") + 0x48, 7); },
       "directory entry " + std::to_string(sample.entries.at(u"VBA/Other")) +
           " links to entry 7, which is not a storage or a stream"},
      {"cut inside its last sector",
       [](auto& file) { file.bytes.erase(file.bytes.end() - 300, file.bytes.end()); },
       "FAT sector " + std::to_string(sample.fatSectors.front()) +
           " runs past the end of the file"},
      {"cut before its last sector",
       [](auto& file) { file.bytes.erase(file.bytes.end() - 700, file.bytes.end()); },
       "FAT sector " + std::to_string(sample.fatSectors.front()) + " lies outside the file's " +
           std::to_string(sample.bytes.size() / 512 - 2) + " sectors"},
  };
}

void PrintTo(const Damage& row, std::ostream* out) { *out << row.name; }

class DamagedCompoundFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedCompoundFile, EndsInAProblem) {
  const Damage& test = GetParam();
  const WrittenCompoundFile sample = Sample();
  // The undamaged sample must read without a problem, so that what follows comes from the damage
  // alone.
  EXPECT_EQ(ProblemOf(sample), "no problem");
  WrittenCompoundFile damaged = sample;
  test.damage(damaged);
  EXPECT_EQ(ProblemOf(damaged), test.problem) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedCompoundFile, testing::ValuesIn(DamagedCompoundFileRows()),
                         [](const testing::TestParamInfo<Damage>& info) {
                           return RowName(info.param.name);
                         });

// A file whose FAT needs a DIFAT sector.
WrittenCompoundFile DifatSample() {
  CompoundFileWriter writer;
  // The header's 109 FAT sectors of 128 entries cover 13952 sectors, or 7143424 bytes; this stream
  // is larger than that.
  writer.AddStream(u"Filler", Pattern(7500000, 1));
  return writer.Write();
}

std::vector<Damage> DamagedDifatRows() {
  const WrittenCompoundFile sample = DifatSample();
  const std::uint32_t difat = sample.difatSectors.front();
  const std::uint32_t fatCount = sample.Get32(0x2C);
  const std::string sectors = std::to_string(sample.bytes.size() / 512 - 1);
  return {
      {"DIFAT that loops",
       [difat, fatCount](auto& file) {
         // The last 4 bytes of a DIFAT sector, after its 127 FAT sector numbers, link to the next
         // one. Here the sector links to itself.
         file.Put32(file.SectorOffset(difat) + 508, difat);
         // The header and one DIFAT sector list 109 + 127 = 236 FAT sectors. The true count is
         // over 109, so with 127 more it passes 236 and the reader has to follow the link.
         file.Put32(0x2C, fatCount + 127);
       },
       "DIFAT chain loops back to sector " + std::to_string(difat)},
      {"DIFAT outside the file", [](auto& file) { file.Put32(0x44, 0x00FFFFFF); },
       "DIFAT chain reaches sector 16777215 after 109 of " + std::to_string(fatCount) +
           " FAT sectors; the file has " + sectors + " sectors"},
  };
}

class DamagedDifat : public testing::TestWithParam<Damage> {};

TEST_P(DamagedDifat, EndsInAProblem) {
  const Damage& test = GetParam();
  const WrittenCompoundFile sample = DifatSample();
  // The looping row counts on a single DIFAT sector, the one whose link it changes.
  ASSERT_EQ(sample.difatSectors.size(), 1U);
  WrittenCompoundFile damaged = sample;
  test.damage(damaged);
  std::string problem;
  try {
    // Opening the file must be enough to throw, since the FAT is needed to follow any chain. If
    // nothing is thrown, the problem stays empty and the comparison below fails.
    const vba::CompoundFile file(damaged.bytes);
  } catch (const vba::EFormatError& error) {
    problem = error.what();
  }
  EXPECT_EQ(problem, test.problem) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedDifat, testing::ValuesIn(DamagedDifatRows()),
                         [](const testing::TestParamInfo<Damage>& info) {
                           return RowName(info.param.name);
                         });

}  // namespace
