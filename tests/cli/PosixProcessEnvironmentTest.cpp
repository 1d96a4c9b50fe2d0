// How vbascan copes with a POSIX process environment set against it: a system that refuses
// threads, and little memory. The tests named AddressSpaceLimit cannot run under a sanitizer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "VbascanFixture.h"

namespace {

class PosixProcessEnvironmentTest : public VbascanTest {
 protected:
  void SetUp() override {
    Write("clean.dwg", CleanBytes(100));
    Write("macros.dwg", BytesWithMarker(100, 100));
  }

  // Runs vbascan under prlimit(1) with `limit` (such as "--nproc=1"). Root is above such limits,
  // so the run is then made as an unprivileged user.
  [[nodiscard]] ProcessResult RunLimited(const std::string& limit,
                                         const std::vector<std::string>& arguments,
                                         ProcessRequest request = {}) const {
    request.arguments = {"/usr/bin/prlimit", limit, ReachableProgram()};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.workingFolder = Folder();
    request.asUnprivilegedUser = true;
    return RunProcess(request);
  }

 private:
  // prlimit, run as that user, starts the program itself, so the program must lie where that
  // user may go: a copy in the test's folder, since the build folder may be closed to others.
  [[nodiscard]] std::string ReachableProgram() const {
    const std::filesystem::path copy = Folder() / "bin" / "vbascan";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(VBASCAN_PATH, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }
};

TEST_F(PosixProcessEnvironmentTest, RefusedThreadsLeaveFewerWorkersDownToTheMainThread) {
  // Several of each kind, and a file large enough to be read in stripes.
  for (int index = 0; index < 40; ++index) {
    Write("tree/clean-" + std::to_string(100 + index) + ".dwg", CleanBytes(1000));
  }
  Write("tree/large.dwg", BytesWithMarker(std::size_t{3} << 20U, 1000));
  Write("tree/macros.dwg", BytesWithMarker(10, 10));
  const std::vector<std::string> arguments{"-j", "4", "--no-summary", "tree", "missing.dwg"};
  const ProcessResult unlimited = Run(arguments);
  ASSERT_EQ(unlimited.exitStatus, 3) << unlimited.Describe();

  // 1: the main thread alone; 2: one more thread; 3: a worker beside the delivery; 5: a worker
  // short. Other processes of the same user may take some of these.
  for (const char* limit : {"--nproc=1", "--nproc=2", "--nproc=3", "--nproc=5"}) {
    const ProcessResult lines = RunLimited(limit, arguments);
    EXPECT_EQ(lines.exitStatus, 3) << limit << "\n" << lines.Describe();
    EXPECT_EQ(lines.output, unlimited.output) << limit << "\n" << lines.Describe();
    EXPECT_EQ(lines.errors, unlimited.errors) << limit << "\n" << lines.Describe();

    const ProcessResult json = RunLimited(limit, {"-j", "4", "--json", "tree", "missing.dwg"});
    const std::vector<std::string> records = Pieces(json.output);
    ASSERT_FALSE(records.empty()) << limit << "\n" << json.Describe();
    EXPECT_NE(
        records.back().find(R"("type":"summary","files":43,"macros":2,"clean":40,"errors":1)"),
        std::string::npos)
        << limit << "\n"
        << json.Describe();
    EXPECT_EQ(json.exitStatus, 3) << limit << "\n" << json.Describe();
  }
}

TEST_F(PosixProcessEnvironmentTest, ANeverEndingLineInAListIsRefusedInBoundedMemory) {
  // 150 MB in one line: held whole, it could not fit under the limit of 64 MiB of data.
  ProcessRequest request;
  request.standardInput = std::string(std::size_t{150'000'000}, 'a') + "\nmacros.dwg\n";
  request.timeout = std::chrono::seconds(120);
  const ProcessResult run =
      RunLimited("--data=67108864", {"--no-summary", "--files-from", "-"}, request);
  EXPECT_EQ(run.exitStatus, 3) << run.Describe().substr(0, 2000);
  EXPECT_EQ(run.output, "macros.dwg: macros\n") << run.Describe().substr(0, 2000);
  // The error shows the start of the entry, as far as the system's limit on a path's length.
  const std::string refused = "vbascan: " + std::string(4096, 'a') + ": ";
  EXPECT_EQ(run.errors.rfind(refused, 0), 0U) << run.errors.substr(0, 200);
  EXPECT_EQ(Pieces(run.errors).size(), 1U) << run.errors.substr(0, 200);
}

// Not under a sanitizer: its own memory takes far more address space than such a limit allows.
TEST_F(PosixProcessEnvironmentTest, AddressSpaceLimitMakesAFolderTooLargeToListAnError) {
  // 100,000 names of 250 bytes take some 35 MB to list and sort, several times what is left
  // under the limit; the small folders after it fit many times over.
  MakeFolder("tree/huge");
  const std::string stem(244, 'n');
  for (int index = 0; index < 100'000; ++index) {
    const std::string name = (Folder() / "tree/huge" / (stem + std::to_string(100'000 + index)));
    const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0) << name;
    ::close(file);
  }
  std::vector<std::string> small;
  for (int index = 0; index < 5; ++index) {
    small.push_back("tree/m/clean-" + std::to_string(index) + ".dwg");
    Write(small.back(), CleanBytes(1000));
  }
  Write("tree/z/macros.dwg", BytesWithMarker(10, 10));

  for (const char* jobs : {"1", "16"}) {
    const ProcessResult run = RunLimited("--as=24000000", {"-j", jobs, "--no-summary", "tree"});
    EXPECT_EQ(run.exitStatus, 3) << jobs << "\n" << run.Describe();
    const std::vector<std::string> lines = Pieces(run.output);
    const std::vector<std::string> errors = Pieces(run.errors);
    ASSERT_FALSE(lines.empty()) << jobs << "\n" << run.Describe();
    EXPECT_EQ(lines.back(), "tree/z/macros.dwg: macros") << jobs << "\n" << run.Describe();
    ASSERT_FALSE(errors.empty()) << jobs << "\n" << run.Describe();
    EXPECT_EQ(errors.front(), "vbascan: tree/huge: I/O error 8.") << jobs << "\n" << run.Describe();
    // Memory that the failed listing gave back may stay with its thread's allocator, so a file
    // scanned next may also find none for its buffer: then it is an error of its own, never a
    // verdict and never left out.
    for (const std::string& path : small) {
      const auto count =
          std::count(lines.begin(), lines.end(), path + ": clean") +
          std::count(errors.begin(), errors.end(), "vbascan: " + path + ": I/O error 8.");
      EXPECT_EQ(count, 1) << path << " with " << jobs << " jobs\n" << run.Describe();
    }
    EXPECT_EQ(lines.size() + errors.size(), small.size() + 2) << jobs << "\n" << run.Describe();
  }
}

}  // namespace
