// Locating a project in the drawings the format lays out in pages, and past copies of the marker
// that name no entry: the section read through the page map, damage said and read around, a
// stale entry's copy, and the bound on what finding reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/Marker.h"
#include "tests/support/Drawing2004Writer.h"
#include "tests/support/MemorySource.h"
#include "tests/support/RowName.h"
#include "tests/support/VbaProjectWriter.h"
#include "vba/cfb/Layout.h"
#include "vba/locate/LocateProject.h"
#include "vba/locate/ProjectBytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A project of several pages: its second module holds 60 KB of code after 70 KB of cache.
TestProject LargeProject() {
  TestProject project;
  std::string source = "Attribute VB_Name = \"Vypocet\"\r\nSub Plocha()\r\n";
  for (int line = 0; source.size() < 60000; ++line) {
    source += "    x = x + " + std::to_string(line * 7919 % 10007) + "\r\n";
  }
  source += "End Sub\r\n";
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                 "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\nEnd Sub\r\n"},
      {.name = "Vypocet", .source = source, .cacheBytes = 70000},
  };
  return project;
}

// The first copy of the marker, as the scan finds it.
std::uint64_t FirstMarker(const Bytes& bytes) {
  const ProjectMarker marker;
  const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  if (at == bytes.end()) {
    throw std::logic_error("no marker");
  }
  return static_cast<std::uint64_t>(at - bytes.begin());
}

vba::FoundProject LocateInFile(const Bytes& bytes, const vba::MarkerPlace& place) {
  MemorySource file(bytes, MemorySource::Kind::File);
  vba::FileBytes fileBytes(file);
  return vba::LocateProject(fileBytes, place);
}

vba::MarkerPlace PlaceIn(const Bytes& bytes, const std::string& version) {
  return {.offset = FirstMarker(bytes),
          .drawingVersion = version,
          .projectSectionAddress = static_cast<std::uint32_t>(
              bytes[0x24] | bytes[0x25] << 8 | bytes[0x26] << 16 | bytes[0x27] << 24)};
}

class DrawingVersionTest : public testing::TestWithParam<const char*> {};

TEST_P(DrawingVersionTest, ReadsAProjectOfSeveralPagesThroughThePageMap) {
  const Bytes project = WriteVbaProject(LargeProject()).bytes;
  ASSERT_GT(project.size(), 2 * 0x7400U);
  const WrittenDrawing2004 written = WriteDrawing2004({.version = GetParam(), .project = project});
  ASSERT_GE(written.projectPages.size(), 3U);
  const vba::FoundProject found = LocateInFile(written.bytes, PlaceIn(written.bytes, GetParam()));
  EXPECT_EQ(found.offset, written.compoundFileAt);
  EXPECT_EQ(found.project.problem, std::nullopt) << *found.project.problem;
  ASSERT_EQ(found.project.modules.size(), 2U);
  EXPECT_EQ(found.project.modules[1].source, LargeProject().modules[1].source);
  EXPECT_EQ(found.orphaned, false);

  // A stream has no page map to read: around the marker the pages' headers break the project.
  MemorySource stream(written.bytes, MemorySource::Kind::Stream);
  vba::StreamBytes kept(stream);
  std::vector<unsigned char> block(4096);
  while (kept.ReadAt(0, block) > 0) {
  }
  const vba::FoundProject aroundMarker =
      vba::LocateProject(kept, PlaceIn(written.bytes, GetParam()));
  EXPECT_TRUE(aroundMarker.project.problem.has_value());
}

INSTANTIATE_TEST_SUITE_P(Versions, DrawingVersionTest,
                         testing::Values("AC1018", "AC1024", "AC1027", "AC1032"));

TEST(LocateInDrawing, AProjectTheHeaderDoesNotAnnounceIsOrphaned) {
  const Bytes project = WriteVbaProject(LargeProject()).bytes;
  const WrittenDrawing2004 written = WriteDrawing2004({.project = project, .announced = false});
  const vba::FoundProject found = LocateInFile(written.bytes, PlaceIn(written.bytes, "AC1018"));
  EXPECT_EQ(found.offset, written.compoundFileAt);
  EXPECT_EQ(found.orphaned, true);
  // A format without the field: neither.
  const vba::FoundProject dvb = LocateInFile(project, {.offset = FirstMarker(project)});
  EXPECT_EQ(dvb.offset, 0U);
  EXPECT_EQ(dvb.orphaned, std::nullopt);
}

TEST(LocateInDrawing, TheFormatOf2007IsNotReadAsThatOf2004) {
  const Bytes project = WriteVbaProject(LargeProject()).bytes;
  const WrittenDrawing2004 written =
      WriteDrawing2004({.version = "AC1021", .project = project, .pagesReversed = false});
  const vba::FoundProject found = LocateInFile(written.bytes, PlaceIn(written.bytes, "AC1021"));
  for (const vba::Problem& problem : found.project.problems) {
    EXPECT_NE(problem.kind, vba::ProblemKind::DamagedDrawing) << problem.message;
  }
}

struct DamageRow {
  const char* name;
  DrawingDamage2004 damage;
};

class DrawingDamageTest : public testing::TestWithParam<DamageRow> {};

// Damage is said first; the project of one page is still read around the marker.
TEST_P(DrawingDamageTest, IsSaidAndTheBytesAroundTheMarkerRead) {
  TestProject small = LargeProject();
  small.modules.pop_back();
  const Bytes project = WriteVbaProject(small).bytes;
  // Two pages, the compound file whole in the first (as far as its directory and the module).
  const WrittenDrawing2004 written = WriteDrawing2004(
      {.project = project, .pageData = project.size() + 16 - 8, .damage = GetParam().damage});
  ASSERT_EQ(written.projectPages.size(), 2U);
  const vba::FoundProject found = LocateInFile(written.bytes, PlaceIn(written.bytes, "AC1018"));
  ASSERT_FALSE(found.project.problems.empty());
  const vba::Problem& first = found.project.problems.front();
  EXPECT_EQ(first.kind, vba::ProblemKind::DamagedDrawing);
  EXPECT_TRUE(first.message.starts_with("the drawing's pages are damaged: ")) << first.message;
  EXPECT_TRUE(
      first.message.ends_with("; the project was looked for in the bytes around the marker"));
  EXPECT_EQ(found.project.problem, first.message);
  EXPECT_EQ(found.offset, written.compoundFileAt);
  ASSERT_EQ(found.project.modules.size(), 1U);
  EXPECT_EQ(found.project.modules[0].name, "ThisDrawing");
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DrawingDamageTest,
    testing::Values(DamageRow{"HeaderInTheClear", DrawingDamage2004::HeaderInTheClear},
                    DamageRow{"PageMapPastTheEnd", DrawingDamage2004::PageMapPastTheEnd},
                    DamageRow{"PageHeaderOfOtherAddress",
                              DrawingDamage2004::PageHeaderOfOtherAddress},
                    DamageRow{"PageListedTwice", DrawingDamage2004::PageListedTwice},
                    DamageRow{"PagesOverlap", DrawingDamage2004::PagesOverlap},
                    DamageRow{"SectionLargerThanFile", DrawingDamage2004::SectionLargerThanFile},
                    DamageRow{"PageMapOpcodeBroken", DrawingDamage2004::PageMapOpcodeBroken},
                    DamageRow{"PageMapClaimsTooMuch", DrawingDamage2004::PageMapClaimsTooMuch},
                    DamageRow{"PagePastTheEnd", DrawingDamage2004::PagePastTheEnd}),
    [](const testing::TestParamInfo<DamageRow>& info) { return RowName(info.param.name); });

// A .dvb that an earlier save left a copy of the _VBA_PROJECT entry in, in a sector its FAT
// marks free before the directory: the first copy of the marker names no entry in use, the
// directory names the project.
TEST(LocateInDrawing, AStaleCopyOfTheEntryInAFreeSectorGivesTheDirectorysProject) {
  CompoundFileWriter writer;
  writer.AddStream(u"Old", Bytes(8 * 512, 0x20));
  AddVbaProject(writer, LargeProject());
  WrittenCompoundFile written = writer.Write();
  // The chain of Old ends a sector early; its last sector is free and holds the entry's copy.
  std::uint32_t last = written.StartSector(u"Old");
  for (int step = 0; step < 6; ++step) {
    last = written.Get32(written.FatEntryOffset(last));
  }
  const std::uint32_t freed = written.Get32(written.FatEntryOffset(last));
  written.Put32(written.FatEntryOffset(last), vba::cfb::EndOfChain);
  written.Put32(written.FatEntryOffset(freed), vba::cfb::FreeSector);
  written.Put64(written.EntryOffset(u"Old") + 120, 7 * 512);
  const std::uint64_t live = written.EntryOffset(u"VBA/_VBA_PROJECT");
  std::copy_n(written.bytes.begin() + static_cast<std::ptrdiff_t>(live), 128,
              written.bytes.begin() + static_cast<std::ptrdiff_t>(written.SectorOffset(freed)));
  ASSERT_LT(written.SectorOffset(freed), live);
  ASSERT_EQ(FirstMarker(written.bytes), written.SectorOffset(freed) + 2);

  const vba::FoundProject found =
      LocateInFile(written.bytes, {.offset = FirstMarker(written.bytes)});
  EXPECT_EQ(found.offset, 0U);
  EXPECT_EQ(found.project.problem, std::nullopt) << *found.project.problem;
  EXPECT_EQ(found.project.modules.size(), 2U);
}

// Bytes that hold the 128 bytes of the project's _VBA_PROJECT entry alone at 1000, and the
// project's compound file at `at`.
Bytes EntryCopyThenProject(const WrittenCompoundFile& project, std::size_t at) {
  // Sized whole first: GCC 12 takes an insert after a fixed-size start for a write out of bounds.
  Bytes bytes(at + project.bytes.size(), 0x33);
  const std::uint64_t entry = project.EntryOffset(u"VBA/_VBA_PROJECT");
  std::copy_n(project.bytes.begin() + static_cast<std::ptrdiff_t>(entry), 128,
              bytes.begin() + 1000);
  std::ranges::copy(project.bytes, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// A copy of the marker in bytes that hold no compound file, then the project: the later copy
// gives it.
TEST(LocateInDrawing, ALaterCopyOfTheMarkerGivesTheProject) {
  const std::uint64_t at = 8192;  // the project's compound file
  const Bytes bytes = EntryCopyThenProject(WriteVbaProject(LargeProject()), at);
  ASSERT_EQ(FirstMarker(bytes), 1002U);
  const vba::FoundProject found = LocateInFile(bytes, {.offset = 1002});
  EXPECT_EQ(found.offset, at);
  EXPECT_EQ(found.project.problem, std::nullopt);
}

// In a stream, later copies are looked for only in what was read: reading on could wait for a
// writer that keeps the pipe open.
TEST(LocateInDrawing, AStreamIsSearchedForLaterCopiesOnlyInWhatWasRead) {
  const Bytes bytes = EntryCopyThenProject(WriteVbaProject(LargeProject()), std::size_t{1} << 20U);
  MemorySource stream(bytes, MemorySource::Kind::Stream);
  vba::StreamBytes kept(stream);
  // The scan stops at the first copy, having read a few thousand bytes.
  std::vector<unsigned char> block(4096);
  std::uint64_t read = 0;
  while (read < 4096) {
    read += kept.ReadAt(0, block);
  }
  const vba::FoundProject found = vba::LocateProject(kept, {.offset = 1002});
  EXPECT_FALSE(found.offset);
  EXPECT_EQ(stream.BytesDelivered(), read);
}

// Bytes made as they are asked for: 16 decoy compound file headers, each claiming a FAT that
// maps 4 GiB, on the grid before a marker's entry 200 MiB into 256 MiB. Tells what views read.
class DecoyBytes final : public vba::ProjectBytes {
 public:
  static constexpr std::uint64_t Entry = std::uint64_t{200} << 20U;
  static constexpr std::uint64_t Size = std::uint64_t{256} << 20U;

  [[nodiscard]] std::uint64_t First() const override { return 0; }
  std::span<const unsigned char> View(std::uint64_t offset, std::size_t length) override {
    const std::size_t size =
        offset >= Size ? 0
                       : static_cast<std::size_t>(std::min<std::uint64_t>(length, Size - offset));
    read_ += size;
    buffer_.assign(size, 0);
    const auto put = [&](std::uint64_t at, std::span<const unsigned char> bytes) {
      for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (at + index >= offset && at + index < offset + size) {
          buffer_[at + index - offset] = bytes[index];
        }
      }
    };
    Bytes decoy(512, 0);
    std::copy(vba::cfb::Signature.begin(), vba::cfb::Signature.end(), decoy.begin());
    decoy[0x1E] = 9;                                     // 512-byte sectors
    decoy[0x2C + 2] = 1;                                 // 0x10000 FAT sectors
    std::fill(decoy.begin() + 0x4C, decoy.end(), 0xFF);  // none listed
    for (std::uint64_t index = 0; index < 16; ++index) {
      put(Entry - 512 - 128 * (index + 1), decoy);
    }
    const unsigned char name[2] = {'_', 0};
    put(Entry, name);
    return buffer_;
  }

  [[nodiscard]] std::uint64_t Read() const { return read_; }

 private:
  Bytes buffer_;
  std::uint64_t read_ = 0;
};

TEST(LocateInDrawing, FindingReadsNoMoreThanItsBound) {
  DecoyBytes bytes;
  const vba::FoundProject found = vba::LocateProject(bytes, {.offset = DecoyBytes::Entry + 2});
  EXPECT_FALSE(found.offset);
  // Each decoy would be read 64 MiB far: 16 of them, a GiB.
  EXPECT_LE(bytes.Read(), vba::FindingReadLimit(std::nullopt) + vba::ProjectReadLimit);
  ASSERT_FALSE(found.project.problems.empty());
  EXPECT_EQ(found.project.problems.back().kind, vba::ProblemKind::LimitReached)
      << *found.project.problem;
}

}  // namespace
