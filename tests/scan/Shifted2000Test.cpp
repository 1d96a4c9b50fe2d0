// The 2000 format's reader: the marker at any bit, each search implementation against the bit by
// bit reference, drawings with the project at each of the eight bit offsets, blocks, windows,
// damaged drawings and failing reads.
#include <gtest/gtest.h>

#include <random>

#include "MarkerFixtures.h"
#include "ShiftedFixtures.h"
#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "tests/support/Drawing2000Writer.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/MemorySource.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

// A read error as a disk gives it.
constexpr int DiskError = 23;

class EachShiftedFinder : public testing::TestWithParam<ShiftedMarkerFinder> {};

// Bytes that meet every probe of the search: the marker at each shift with one bit wrong.
Bytes NearMisses(std::size_t size, std::mt19937& random) {
  Bytes bytes(size);
  for (auto& byte : bytes) {
    byte = static_cast<unsigned char>(random());
  }
  for (std::size_t at = 0; at + 23 <= size; at += 1 + random() % 23) {
    Bytes marker = MarkerBytes();
    marker[random() % marker.size()] ^= static_cast<unsigned char>(1U << (random() % 8));
    WriteBits(bytes, at, 1 + random() % 7, marker);
  }
  return bytes;
}

TEST_P(EachShiftedFinder, FindsTheMarkerAtEveryByteAndShiftAndHonoursTheStart) {
  // Offsets cover both sides of every vector step (16 and 32 starts) of a 300-byte buffer.
  std::mt19937 random(2000);
  const Bytes background = NearMisses(300, random);
  for (std::size_t at = 0; at + 22 <= background.size(); ++at) {
    for (unsigned shift = 1; shift < 8; ++shift) {
      Bytes bytes = background;
      WriteBits(bytes, at, shift, MarkerBytes());
      const auto expected = ReferenceShiftedMarker(bytes);
      ASSERT_TRUE(expected);
      // A near miss before it may have become a marker too: the first one is found.
      ASSERT_LE(expected->at, at);
      ASSERT_EQ(GetParam().find(bytes, 0), expected) << at << " " << shift;
      ASSERT_EQ(GetParam().find(bytes, at), ReferenceShiftedMarker(bytes, at)) << at;
      ASSERT_EQ(GetParam().find(bytes, at + 1), ReferenceShiftedMarker(bytes, at + 1)) << at;
    }
  }
}

TEST_P(EachShiftedFinder, AgreesWithTheReferenceOnRandomAndAdversarialBytes) {
  std::mt19937 random(20261219);
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes =
        round % 2 == 0 ? AdversarialBytes(random, 300) : NearMisses(random() % 300, random);
    if (random() % 3 == 0 && bytes.size() >= 22) {
      WriteBits(bytes, random() % (bytes.size() - 21), random() % 8, MarkerBytes());
    }
    const std::size_t from = bytes.empty() ? 0 : random() % (bytes.size() + 1);
    ASSERT_EQ(GetParam().find(bytes, from), ReferenceShiftedMarker(bytes, from))
        << "round " << round;
  }
}

TEST_P(EachShiftedFinder, IgnoresTheMarkerOnAByteBoundaryAndOneCutByTheEnd) {
  const Bytes plain = Concat({Bytes(40, 0x11), MarkerBytes(), Bytes(40, 0x11)});
  EXPECT_EQ(GetParam().find(plain, 0), std::nullopt);
  for (unsigned shift = 1; shift < 8; ++shift) {
    Bytes bytes(60, 0x00);
    WriteBits(bytes, 38, shift, MarkerBytes());
    // Its last bits lie in byte 59: without that byte the marker is cut short.
    EXPECT_EQ(GetParam().find(bytes, 0), (ShiftedMarker{38, shift}));
    EXPECT_EQ(GetParam().find(std::span(bytes).first(59), 0), std::nullopt) << shift;
  }
}

INSTANTIATE_TEST_SUITE_P(Implementations, EachShiftedFinder,
                         testing::ValuesIn(AvailableShiftedMarkerFinders().begin(),
                                           AvailableShiftedMarkerFinders().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Realign, UndoesAShiftOfEveryWidth) {
  std::mt19937 random(7);
  Bytes original(100);
  for (auto& byte : original) {
    byte = static_cast<unsigned char>(random());
  }
  for (unsigned shift = 0; shift < 8; ++shift) {
    Bytes shifted(original.size() + 1, 0xA5);
    WriteBits(shifted, 0, shift, original);
    Realign(shifted, shift);
    if (shift == 0) {
      shifted.pop_back();
    }
    EXPECT_EQ(shifted, original) << shift;
  }
}

std::vector<unsigned char> Project() {
  TestProject project;
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"ThisDrawing\"\r\nSub AcadStartup()\r\nEnd Sub\r\n"}};
  return WriteVbaProject(project).bytes;
}

class AtEachBit : public testing::TestWithParam<unsigned> {};

TEST_P(AtEachBit, TheProjectIsFoundAndGivenRealigned) {
  const Bytes compoundFile = Project();
  const std::size_t markerInProject = FindMarker(compoundFile);
  ASSERT_NE(markerInProject, NoMarker);
  const WrittenDrawing2000 drawing = WriteDrawing2000(LayoutAtBit(GetParam(), compoundFile));
  ASSERT_EQ(drawing.Shift(), GetParam());

  // The plain search sees the marker only where the data starts on a byte boundary.
  const std::uint64_t markerByte = drawing.ProjectByte() + markerInProject;
  EXPECT_EQ(FindMarker(drawing.bytes),
            GetParam() == 0 ? static_cast<std::size_t>(markerByte) : NoMarker);

  MemorySource file(drawing.bytes, MemorySource::Kind::File);
  const ScanReport report = MarkerScanner(64).ScanSource(file);
  EXPECT_EQ(report.outcome, ScanOutcome::MarkerFound);
  if (GetParam() == 0) {
    EXPECT_EQ(report.markerOffset, markerByte);
    EXPECT_FALSE(report.hidden);
    return;
  }
  EXPECT_FALSE(report.markerOffset);
  ASSERT_TRUE(report.hidden);
  const HiddenProject& hidden = *report.hidden;
  EXPECT_EQ(hidden.container,
            "object data " + std::to_string(GetParam()) + " bits off byte boundaries");
  EXPECT_EQ(hidden.storedAt + hidden.markerOffset, markerByte);
  EXPECT_TRUE(hidden.problems.empty());
  // The whole file is within the window: every bit from the first one realigned.
  EXPECT_EQ(hidden.storedAt, 0U);
  EXPECT_EQ(hidden.bytes.size(), drawing.bytes.size() - 1);
  ASSERT_GE(hidden.markerOffset, markerInProject);
  const std::size_t projectStart = hidden.markerOffset - markerInProject;
  ASSERT_LE(projectStart + compoundFile.size(), hidden.bytes.size());
  EXPECT_TRUE(std::equal(compoundFile.begin(), compoundFile.end(),
                         hidden.bytes.begin() + static_cast<std::ptrdiff_t>(projectStart)));
}

INSTANTIATE_TEST_SUITE_P(Offsets, AtEachBit, testing::Range(0U, 8U),
                         [](const auto& info) { return "bit" + std::to_string(info.param); });

// A project of more than 32 KiB: the object's size takes a modular short of 4 bytes.
TEST(Shifted2000, ALargeProjectIsFoundWhole) {
  TestProject project;
  project.modules = {
      {.name = "Velky", .source = "Attribute VB_Name = \"Velky\"\r\n", .cacheBytes = 60000}};
  const Bytes compoundFile = WriteVbaProject(project).bytes;
  ASSERT_GT(compoundFile.size(), 0x8000U);
  const WrittenDrawing2000 drawing = WriteDrawing2000(LayoutAtBit(6, compoundFile));
  ASSERT_EQ(drawing.Shift(), 6U);
  MemorySource file(drawing.bytes, MemorySource::Kind::File);
  const ScanReport report = MarkerScanner().ScanSource(file);
  ASSERT_TRUE(report.hidden);
  const std::size_t projectStart = report.hidden->markerOffset - FindMarker(compoundFile);
  EXPECT_EQ(report.hidden->storedAt + projectStart, drawing.ProjectByte());
  EXPECT_TRUE(std::equal(compoundFile.begin(), compoundFile.end(),
                         report.hidden->bytes.begin() + static_cast<std::ptrdiff_t>(projectStart)));
}

TEST(Shifted2000, OnlyA2000DrawingIsLookedInto) {
  const WrittenDrawing2000 shifted = WriteDrawing2000(LayoutAtBit(3, Project()));
  const struct {
    const char* name;
    std::string version;
    ScanOutcome outcome;
  } rows[] = {
      {"2000", "AC1015", ScanOutcome::MarkerFound},
      {"R14, which holds no project", "AC1014", ScanOutcome::MarkerAbsent},
      {"R13", "AC1012", ScanOutcome::MarkerAbsent},
      {"2004", "AC1018", ScanOutcome::MarkerAbsent},
      {"no drawing", "XC1015", ScanOutcome::MarkerAbsent},
  };
  for (const auto& row : rows) {
    Bytes bytes = shifted.bytes;
    std::copy(row.version.begin(), row.version.end(), bytes.begin());
    MemorySource file(bytes, MemorySource::Kind::File);
    EXPECT_EQ(MarkerScanner().ScanSource(file).outcome, row.outcome) << row.name;
  }
  // A stream of the 2000 format is looked into once it ends, in the bytes it kept.
  MemorySource stream(shifted.bytes, MemorySource::Kind::Stream);
  EXPECT_EQ(MarkerScanner().ScanSource(stream).outcome, ScanOutcome::MarkerFound);
}

TEST(Shifted2000, AMarkerCutByTheFileEndIsNoMarker) {
  const Bytes compoundFile = Project();
  const WrittenDrawing2000 drawing = WriteDrawing2000(LayoutAtBit(5, compoundFile));
  const std::size_t markerByte = drawing.ProjectByte() + FindMarker(compoundFile);
  // The marker's bits end in byte markerByte + 21.
  for (const std::size_t size : {markerByte + 10, markerByte + 21}) {
    MemorySource file(std::span(drawing.bytes).first(size), MemorySource::Kind::File);
    EXPECT_EQ(MarkerScanner().ScanSource(file).outcome, ScanOutcome::MarkerAbsent) << size;
  }
  MemorySource file(std::span(drawing.bytes).first(markerByte + 22), MemorySource::Kind::File);
  const ScanReport report = MarkerScanner().ScanSource(file);
  ASSERT_TRUE(report.hidden);
  EXPECT_EQ(report.hidden->bytes.size(), markerByte + 21);
  EXPECT_EQ(report.hidden->markerOffset, markerByte);
}

// A marker across the reader's blocks, at each place and in blocks of every small size.
TEST(Shifted2000, FindsAMarkerAcrossBlocksOfEverySize) {
  for (unsigned shift = 1; shift < 8; ++shift) {
    Bytes bytes = Concat({Ascii("AC1015"), Bytes(80, 0x00)});
    WriteBits(bytes, 41, shift, MarkerBytes());
    for (std::size_t blockSize = 1; blockSize <= 70; ++blockSize) {
      MemorySource file(bytes, MemorySource::Kind::File);
      const auto found = FindShifted2000Project(file, bytes.size(), {.blockSize = blockSize});
      ASSERT_TRUE(found) << shift << " " << blockSize;
      ASSERT_EQ(found->markerOffset, 41U);
      ASSERT_EQ(found->container,
                "object data " + std::to_string(shift) + " bits off byte boundaries");
    }
  }
}

TEST(Shifted2000, RealignsABoundedWindowAroundTheMarker) {
  Bytes bytes(1000, 0x00);
  WriteBits(bytes, 500, 6, MarkerBytes());
  const Shifted2000Reading reading{.blockSize = 64, .before = 100, .after = 200};
  MemorySource file(bytes, MemorySource::Kind::File);
  const auto found = FindShifted2000Project(file, bytes.size(), reading);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->storedAt, 400U);
  EXPECT_EQ(found->markerOffset, 100U);
  EXPECT_EQ(found->bytes.size(), 299U);  // 300 bytes read, the last one's bits cut
  const Bytes marker = MarkerBytes();
  EXPECT_TRUE(std::equal(marker.begin(), marker.end(), found->bytes.begin() + 100));
  // Near the start, the window begins with the file.
  Bytes early(1000, 0x00);
  WriteBits(early, 30, 6, MarkerBytes());
  MemorySource earlyFile(early, MemorySource::Kind::File);
  const auto nearStart = FindShifted2000Project(earlyFile, early.size(), reading);
  ASSERT_TRUE(nearStart);
  EXPECT_EQ(nearStart->storedAt, 0U);
  EXPECT_EQ(nearStart->markerOffset, 30U);
  EXPECT_EQ(nearStart->bytes.size(), 229U);
}

// A failure of the caller's kind, as vbascan's stop is: not the file's.
class Stopped : public EInOutError {
 public:
  Stopped() : EInOutError(DiskError) {}
};

// A file whose reads deliver the bytes before `offset` and raise Stopped there.
class StoppingSource final : public os::ByteSource {
 public:
  StoppingSource(std::span<const unsigned char> bytes, std::uint64_t offset)
      : file_(bytes, MemorySource::Kind::File), offset_(offset) {}
  std::optional<std::uint64_t> CurrentSize() override { return file_.CurrentSize(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override {
    if (offset >= offset_) {
      throw Stopped();
    }
    return file_.ReadAt(offset, into.first(std::min<std::size_t>(into.size(), offset_ - offset)));
  }

 private:
  MemorySource file_;
  std::uint64_t offset_;
};

TEST(Shifted2000, AFailedReadBeforeTheMarkerRaisesAndOneAfterItIsAProblem) {
  Bytes bytes(1000, 0x00);
  WriteBits(bytes, 500, 2, MarkerBytes());
  const Shifted2000Reading reading{.blockSize = 64, .before = 100, .after = 200};
  {
    MemorySource file(bytes, MemorySource::Kind::File);
    file.FailAt(300, DiskError);
    EXPECT_IN_OUT_ERROR(FindShifted2000Project(file, bytes.size(), reading), DiskError,
                        EInOutError(DiskError).what());
  }
  {
    // The file shrinks: the bytes it promised are not there.
    MemorySource file(bytes, MemorySource::Kind::File);
    file.ShrinkAfter(450);
    EXPECT_IN_OUT_ERROR(FindShifted2000Project(file, bytes.size(), reading), ReadBeyondEndOfFile,
                        EInOutError(ReadBeyondEndOfFile).what());
  }
  {
    // The read of the block that holds the marker fails past it: the bytes that came count.
    MemorySource file(bytes, MemorySource::Kind::File);
    file.FailAt(530, DiskError);
    const auto found = FindShifted2000Project(file, bytes.size(), reading);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->markerOffset, 100U);
    EXPECT_EQ(found->problems,
              std::vector<std::string>{"the drawing could not be read past offset 530: " +
                                       std::string(EInOutError(DiskError).what())});
  }
  {
    // The search's blocks end at 576; the window's read fails at 600, after the marker.
    MemorySource file(bytes, MemorySource::Kind::File);
    file.FailAt(600, DiskError);
    const auto found = FindShifted2000Project(file, bytes.size(), reading);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->problems,
              std::vector<std::string>{"the drawing could not be read past offset 600: " +
                                       std::string(EInOutError(DiskError).what())});
    EXPECT_EQ(found->bytes.size(), 199U);
  }
  {
    // A stop after the marker was seen passes on.
    StoppingSource file(bytes, 600);
    EXPECT_THROW(FindShifted2000Project(file, bytes.size(), reading), Stopped);
  }
  {
    // It shrinks after the marker was seen.
    MemorySource file(bytes, MemorySource::Kind::File);
    file.ShrinkAfter(650);
    const auto found = FindShifted2000Project(file, bytes.size(), reading);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->problems,
              std::vector<std::string>{"the drawing ended at offset 650, short of its size"});
    EXPECT_EQ(found->bytes.size(), 249U);
  }
}

}  // namespace
