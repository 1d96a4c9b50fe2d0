// How often a scan asks a file's size: a read that stops at the size found the end there, so a
// small file costs the size asked at the open and one read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"

namespace {

// A file in memory that counts the end tests and the reads made on it, and may grow once.
class CountingFile final : public os::ByteSource {
 public:
  CountingFile(Bytes bytes, Bytes growth) : bytes_(std::move(bytes)), growth_(std::move(growth)) {}

  std::optional<std::uint64_t> CurrentSize() override {
    ++endTests;
    const std::uint64_t size = bytes_.size();
    bytes_.insert(bytes_.end(), growth_.begin(), growth_.end());  // a writer appends right after
    growth_.clear();
    return size;
  }

  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override {
    ++reads;
    const std::size_t count =
        offset < bytes_.size() ? std::min(into.size(), bytes_.size() - offset) : 0;
    std::memcpy(into.data(), bytes_.data() + offset, count);
    return count;
  }

  int endTests = 0;
  int reads = 0;

 private:
  Bytes bytes_;
  Bytes growth_;
};

TEST(EndTest, AReadThatStopsAtTheSizeIsTheEndTest) {
  const Bytes halfMarker = MarkerPrefix(8);
  const Bytes otherHalf(VbaProjectMarker.begin() + 8, VbaProjectMarker.end());
  const struct {
    const char* name;
    Bytes bytes;
    Bytes growth;
    ScanOutcome outcome;
    int endTests;
    int reads;
  } rows[] = {
      {"smaller than a block", Bytes(100, 0x20), {}, ScanOutcome::MarkerAbsent, 1, 1},
      {"the marker in a small file",
       Concat({Bytes(50, 0x20), MarkerBytes()}),
       {},
       ScanOutcome::MarkerFound,
       1,
       1},
      // A full block leaves no room for the byte past the size: the size is asked again.
      {"exactly one block", Bytes(256, 0x20), {}, ScanOutcome::MarkerAbsent, 2, 1},
      {"a block and a part", Bytes(300, 0x20), {}, ScanOutcome::MarkerAbsent, 2, 2},
      // The byte past the old size came: the file grew, and is read to its new end.
      {"grown after the open", Concat({Bytes(2, 0x20), halfMarker}), otherHalf,
       ScanOutcome::MarkerFound, 2, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CountingFile file(row.bytes, row.growth);
    MarkerScanner scanner(256, 1);
    EXPECT_EQ(scanner.ScanSource(file).outcome, row.outcome);
    EXPECT_EQ(file.endTests, row.endTests);
    EXPECT_EQ(file.reads, row.reads);
  }
}

}  // namespace
