// Locating a project from its marker's place: the window of bytes searched before the marker, and
// what a stream keeps of itself so that the project can be read after the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/MemorySource.h"
#include "tests/support/VbaProjectWriter.h"
#include "vba/locate/LocateProject.h"
#include "vba/locate/ProjectBytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

TestProject OneModule() {
  TestProject project;
  project.modules = {
      {.name = "Module1",
       .source = "Attribute VB_Name = \"Module1\"\r\nSub AutoOpen()\r\nEnd Sub\r\n"}};
  return project;
}

// Where the marker of a written project lies: two bytes into its _VBA_PROJECT entry.
std::uint64_t MarkerIn(const WrittenCompoundFile& written) {
  return written.EntryOffset(u"VBA/_VBA_PROJECT") + 2;
}

// Bytes of any length that are made as they are asked for: a compound file at offset 0, zeros after
// it, and a directory entry's name "_" at `entry`, far past the compound file's end. Tells the
// lowest offset asked for and the most bytes one view asked for.
class FarBytes final : public vba::ProjectBytes {
 public:
  FarBytes(Bytes compoundFile, std::uint64_t entry)
      : compoundFile_(std::move(compoundFile)), entry_(entry) {}

  [[nodiscard]] std::uint64_t First() const override { return 0; }
  std::span<const unsigned char> View(std::uint64_t offset, std::size_t length) override {
    lowest_ = std::min(lowest_, offset);
    largest_ = std::max(largest_, length);
    const std::uint64_t end = entry_ + 128;
    const std::size_t size = offset >= end ? 0 : std::min<std::uint64_t>(length, end - offset);
    buffer_.assign(size, 0);
    for (std::size_t at = 0; at < size; ++at) {
      const std::uint64_t place = offset + at;
      if (place < compoundFile_.size()) {
        buffer_[at] = compoundFile_[place];
      } else if (place == entry_) {
        buffer_[at] = '_';
      }
    }
    return buffer_;
  }

  [[nodiscard]] std::uint64_t Lowest() const { return lowest_; }
  [[nodiscard]] std::size_t Largest() const { return largest_; }

 private:
  Bytes compoundFile_;
  std::uint64_t entry_;
  Bytes buffer_;
  std::uint64_t lowest_ = UINT64_MAX;
  std::size_t largest_ = 0;
};

// A compound file 80 MiB before the marker lies outside the window searched: the search neither
// reads back that far nor takes that file for the marker's.
TEST(LocateProject, SearchesOnlyTheWindowBeforeTheMarker) {
  constexpr std::uint64_t Entry = std::uint64_t{80} << 20U;  // on the 128-byte grid of offset 0
  FarBytes bytes(WriteVbaProject(OneModule()).bytes, Entry);
  const vba::FoundProject found = vba::LocateProject(bytes, {.offset = Entry + 2});
  EXPECT_FALSE(found.offset);
  EXPECT_EQ(found.project.problem,
            "no compound file before the marker holds the _VBA_PROJECT entry in its directory "
            "within 64 MiB");
  ASSERT_EQ(found.project.problems.size(), 1U);
  EXPECT_EQ(found.project.problems[0].kind, vba::ProblemKind::NotFound);
  EXPECT_GE(bytes.Lowest(), Entry - vba::ProjectReadLimit);
  EXPECT_LE(bytes.Largest(), vba::ProjectReadLimit);
}

// Reads the whole stream through `kept` in the scan's blocks, as the scan does before the project
// is looked for.
void ScanThrough(vba::StreamBytes& kept) {
  Bytes block(std::size_t{1} << 16U);
  while (kept.ReadAt(0, block) > 0) {
  }
}

// A stream keeps its last 16 MiB (up to twice that), not all of itself: a project that begins
// earlier than that before the stream's end cannot be read; one within it can.
TEST(LocateProject, AStreamKeepsOnlyItsLastBytes) {
  const WrittenCompoundFile written = WriteVbaProject(OneModule());
  constexpr std::uint64_t Second = std::uint64_t{40} << 20U;
  // The project, blanks up to 40 MiB, and the project again.
  Bytes stream(Second + written.bytes.size(), 0x20);
  std::copy(written.bytes.begin(), written.bytes.end(), stream.begin());
  std::copy(written.bytes.begin(), written.bytes.end(),
            stream.begin() + static_cast<std::ptrdiff_t>(Second));

  MemorySource source(stream, MemorySource::Kind::Stream);
  vba::StreamBytes kept(source);
  ScanThrough(kept);
  EXPECT_GT(kept.First(), stream.size() - 2 * vba::StreamKeptBytes);
  EXPECT_LE(kept.First(), stream.size() - vba::StreamKeptBytes);

  // The first copy's compound file was not kept; the later copy of the marker, which was, gives
  // the project.
  const vba::FoundProject early = vba::LocateProject(kept, {.offset = MarkerIn(written)});
  EXPECT_EQ(early.offset, Second);
  EXPECT_EQ(early.project.problem, std::nullopt);
  const vba::FoundProject late = vba::LocateProject(kept, {.offset = Second + MarkerIn(written)});
  EXPECT_EQ(late.offset, Second);
  EXPECT_EQ(late.project.problem, std::nullopt);
  ASSERT_EQ(late.project.modules.size(), 1U);
  EXPECT_EQ(late.project.modules[0].autoRun, std::vector<std::string>{"AutoOpen"});
}

}  // namespace
