// How vbascan copes with a POSIX process environment set against it: a system that refuses
// threads, and little memory. The tests named AddressSpaceLimit cannot run under a sanitizer.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "ParsedJsonLines.h"
#include "VbascanFixture.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

using Json = nlohmann::json;

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// A project with one document module that runs a macro when it is loaded.
TestProject SmallProject() {
  TestProject project;
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\nSub AcadStartup()\r\nEnd "
                                "Sub\r\n"}};
  return project;
}

// The process that runs `program` (a path of its own), or none yet.
std::optional<pid_t> ProcessRunning(const std::filesystem::path& program) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code linkError;
    if (name.find_first_not_of("0123456789") == std::string::npos &&
        std::filesystem::read_symlink(entry->path() / "exe", linkError) == program) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  return std::nullopt;
}

// The processor time a process has used, in clock ticks; none once it has ended.
std::optional<long long> ProcessorTicks(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) {
    return std::nullopt;
  }
  // After the name: the state, ten more fields, then the user and the system time.
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string skipped;
  for (int field = 0; field < 11; ++field) {
    fields >> skipped;
  }
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  return fields ? std::optional<long long>(user + system) : std::nullopt;
}

// A project whose one module holds the most source a module may: 4 MiB of "€" (one byte in code
// page 1252), 12 MiB in UTF-8.
TestProject LargeSourceProject() {
  TestProject project;
  std::string source = "Attribute VB_Name = \"Module1\"\r\n";
  source.resize(std::size_t{4} << 20U, '\x80');
  project.modules = {{.name = "Module1", .source = source}};
  return project;
}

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

  // prlimit, run as that user, starts the program itself, so the program must lie where that
  // user may go: a copy in the test's folder, since the build folder may be closed to others.
  [[nodiscard]] std::string ReachableProgram() const {
    // Made once: a copy onto it while a run's program ends could meet "Text file busy".
    const std::filesystem::path copy = Folder() / "bin" / "vbascan";
    if (!std::filesystem::exists(copy)) {
      std::filesystem::create_directories(copy.parent_path());
      std::filesystem::copy_file(VBASCAN_PATH, copy);
    }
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

  // Results whose sources pass the budget of waiting results together (six of 12 MiB): where no
  // thread is left to deliver them, the thread that scans delivers them before it goes on.
  const TestProject project = LargeSourceProject();
  for (int index = 0; index < 6; ++index) {
    Write("sources/" + std::to_string(index) + ".dvb", Text(WriteVbaProject(project).bytes));
  }
  const std::vector<std::string> inspect{"-j", "4", "--inspect", "--source", "sources"};
  // Reading each 4 MiB word of the sources for findings takes seconds under a thread sanitizer,
  // and more on a loaded machine: a run may take longer than the runner's default minute.
  ProcessRequest slow;
  slow.timeout = std::chrono::minutes(5);
  const ProcessResult whole = Run(inspect, slow);
  ASSERT_EQ(whole.exitStatus, 1) << whole.errors;
  ASSERT_EQ(whole.output.find("problem"), std::string::npos) << whole.output.substr(0, 2000);
  for (const char* limit : {"--nproc=1", "--nproc=2", "--nproc=3"}) {
    const ProcessResult lines = RunLimited(limit, inspect, slow);
    EXPECT_EQ(lines.exitStatus, 1) << limit << "\n" << lines.errors;
    EXPECT_TRUE(lines.output == whole.output) << limit << "\n" << lines.output.substr(0, 2000);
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

TEST_F(PosixProcessEnvironmentTest, EveryFileIsScannedWithinALowLimitOfOpenFiles) {
  // Many folders of one file, whose jobs wait in the window each holding its folder; and a deep
  // branch, each level holding a file on either side of the folder below it, so that the walk
  // must close levels above and open them again when it comes back.
  for (int index = 0; index < 300; ++index) {
    Write("wide/" + std::to_string(1000 + index) + "/f.dwg",
          index % 100 == 7 ? BytesWithMarker(10, 10) : CleanBytes(100));
  }
  std::string level = "deep";
  for (int depth = 0; depth < 60; ++depth) {
    Write(level + "/a.dwg", CleanBytes(10));
    Write(level + "/z.dwg", depth == 45 ? BytesWithMarker(1, 1) : CleanBytes(10));
    level += "/m";
  }
  Write(level + "/bottom.dwg", CleanBytes(10));
  const std::vector<std::string> trees{"wide", "deep"};

  std::vector<std::string> arguments{"--no-summary", "-j", "1"};
  arguments.insert(arguments.end(), trees.begin(), trees.end());
  const ProcessResult unlimited = Run(arguments);
  ASSERT_EQ(unlimited.exitStatus, 1) << unlimited.Describe();
  ASSERT_EQ(Pieces(unlimited.output).size(), 300U + 121U) << unlimited.Describe();
  for (const char* limit : {"--nofile=40:40", "--nofile=16:16"}) {
    for (const char* jobs : {"1", "16"}) {
      arguments[2] = jobs;
      const ProcessResult run = RunLimited(limit, arguments);
      EXPECT_EQ(run.exitStatus, 1) << limit << " -j " << jobs << "\n" << run.Describe();
      EXPECT_EQ(run.output, unlimited.output) << limit << " -j " << jobs << "\n" << run.Describe();
      EXPECT_EQ(run.errors, "") << limit << " -j " << jobs << "\n" << run.Describe();
    }
  }

  // A larger tree at a common limit.
  for (int index = 0; index < 2500; ++index) {
    Write("large/" + std::to_string(10000 + index) + "/f.dwg", CleanBytes(10));
  }
  for (const char* jobs : {"1", "16"}) {
    const ProcessResult run = RunLimited("--nofile=1024:1024", {"-l", "-j", jobs, "large"});
    EXPECT_EQ(run.exitStatus, 0) << jobs << "\n" << run.Describe().substr(0, 2000);
    // Every file counted, none an error: the summary alone on standard error.
    EXPECT_EQ(run.errors.rfind("vbascan: 2500 files, 24.4 KiB read, 0 with macros, 0 errors, 0 "
                               "skipped, ",
                               0),
              0U)
        << jobs << "\n"
        << run.Describe().substr(0, 2000);
  }
}

// Not under a sanitizer: its own memory takes far more address space than such a limit allows.
TEST_F(PosixProcessEnvironmentTest, AddressSpaceLimitMakesAFolderTooLargeToListAnError) {
  // 250,000 names of 250 bytes take some 80 MB to list and sort, more than is left of 100 MB
  // once the program and its threads are in; the small folders after it fit many times over.
  MakeFolder("tree/huge");
  const int huge = ::open((Folder() / "tree/huge").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(huge, 0);
  const std::string stem(244, 'n');
  for (int index = 0; index < 250'000; ++index) {
    const std::string name = stem + std::to_string(100'000 + index);
    const int file = ::openat(huge, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0) << name;
    ::close(file);
  }
  ::close(huge);
  std::string expected;
  for (int index = 0; index < 5; ++index) {
    const std::string path = "tree/m/clean-" + std::to_string(index) + ".dwg";
    Write(path, CleanBytes(1000));
    expected += path + ": clean\n";
  }
  Write("tree/z/macros.dwg", BytesWithMarker(10, 10));
  expected += "tree/z/macros.dwg: macros\n";

  for (const char* jobs : {"1", "16"}) {
    ProcessRequest bounded;
    bounded.timeout = std::chrono::seconds(120);
    const ProcessResult run =
        RunLimited("--as=100000000", {"-j", jobs, "--no-summary", "tree"}, bounded);
    EXPECT_EQ(run.exitStatus, 3) << jobs << "\n" << run.Describe();
    EXPECT_EQ(run.output, expected) << jobs << "\n" << run.Describe();
    EXPECT_EQ(run.errors, "vbascan: tree/huge: I/O error 8.\n") << jobs << "\n" << run.Describe();
  }
}

// Not under a sanitizer, as above. What a project needs is the project's problem when no memory
// is left for it: the verdict, the exit status and the other files stay what they are.
TEST_F(PosixProcessEnvironmentTest, AddressSpaceLimitLeavesTheVerdictWhenAProjectFindsNoMemory) {
  // A compound file of 60 MiB, its project after a large stream: read whole again, it cannot fit
  // under 80 MB beside the program.
  CompoundFileWriter large;
  large.AddStream(u"Data", std::vector<unsigned char>(std::size_t{60} << 20U, 0x41));
  AddVbaProject(large, SmallProject());
  const std::string largeBytes = Text(large.Write().bytes);
  Write("large.dvb", largeBytes);
  Write("small.dvb", Text(WriteVbaProject(SmallProject()).bytes));
  const std::string limit = "--as=80000000";
  const std::string unread =
      "\tproject: not found\n"
      "\tproblem: the project could not be read: out of memory\n";
  const std::string smallLines =
      "small.dvb: macros\n"
      "\tproject: VBAProject, code page 1252, at offset 0\n"
      "\tlevel: notice (nothing found)\n"
      "\tmodule: ThisDrawing (document), 2 lines of code\n"
      "\tauto-run: AcadStartup in ThisDrawing\n";

  const ProcessResult plain = RunLimited(limit, {"--no-summary", "large.dvb"});
  EXPECT_EQ(plain.exitStatus, 1) << plain.Describe();
  EXPECT_EQ(plain.output, "large.dvb: macros\n") << plain.Describe();
  const ProcessResult inspected =
      RunLimited(limit, {"--no-summary", "--inspect", "large.dvb", "small.dvb"});
  EXPECT_EQ(inspected.exitStatus, 1) << inspected.Describe();
  EXPECT_EQ(inspected.output, "large.dvb: macros\n" + unread + smallLines) << inspected.Describe();
  EXPECT_EQ(inspected.errors, "") << inspected.Describe();
  // From a pipe, where the scan keeps what it reads.
  ProcessRequest piped;
  piped.standardInput = largeBytes;
  const ProcessResult stream = RunLimited(limit, {"--inspect", "-"}, piped);
  EXPECT_EQ(stream.exitStatus, 1) << stream.Describe();
  EXPECT_EQ(stream.output, "-: macros\n" + unread) << stream.Describe();

  // Four modules whose sources take 48 MiB as UTF-8 ("€" is one byte in code page 1252, three
  // in UTF-8): under 220 MB there is memory to read them, or to show them, but not for both.
  TestProject bomb;
  for (int index = 0; index < 4; ++index) {
    const std::string name = "Module" + std::to_string(index);
    std::string source = "Attribute VB_Name = \"" + name + "\"\r\n";
    source.resize(std::size_t{4} << 20U, '\x80');  // the most a module may hold
    bomb.modules.push_back({.name = name, .source = source});
  }
  Write("bomb.dvb", Text(WriteVbaProject(bomb).bytes));
  const ProcessResult json =
      RunLimited("--as=220000000", {"--inspect", "--source", "--json", "bomb.dvb", "small.dvb"});
  EXPECT_EQ(json.exitStatus, 1) << json.Describe().substr(0, 2000);
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 3U) << json.Describe().substr(0, 2000);
  EXPECT_EQ(records[0]["verdict"], "macros");
  const Json& bombProject = records[0]["project"];
  ASSERT_TRUE(bombProject["problem"].is_string()) << bombProject.dump().substr(0, 2000);
  EXPECT_TRUE(bombProject["problem"].get<std::string>().ends_with(": out of memory"))
      << bombProject["problem"];
  for (const Json& module : bombProject["modules"]) {
    EXPECT_FALSE(module.contains("source"));  // a source is shown whole or not at all
  }
  EXPECT_EQ(records[1]["project"]["modules"][0]["source"], SmallProject().modules[0].source);
  EXPECT_TRUE(records[1]["project"]["problem"].is_null());
  EXPECT_EQ(records[2]["macros"], 2);

  // A header that claims a compound file of 64 MiB in a file of 640 bytes costs the 640 bytes:
  // eight at a time fit far under a limit that eight buffers of 64 MiB would not.
  std::string claims(512, '\xFF');
  const std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  claims.replace(0, signature.size(), signature);
  claims.replace(0x18, 0x34 - 0x18, std::string(0x34 - 0x18, '\0'));
  claims[0x1A] = 3;                                             // major version
  claims.replace(0x1C, 4, std::string("\xFE\xFF\x09\x00", 4));  // 512-byte sectors
  claims.replace(0x2C, 4, std::string("\x00\x00\x01\x00", 4));  // 65,536 FAT sectors
  std::string entry = std::string("_\0", 2) + MarkerBytes();
  entry.resize(128, '\0');
  for (int index = 0; index < 16; ++index) {
    Write("claims/" + std::to_string(10 + index) + ".dvb", claims + entry);
  }
  const std::vector<std::string> arguments{"--inspect", "-j", "8", "--no-summary", "claims"};
  const ProcessResult unlimited = Run(arguments);
  ASSERT_EQ(unlimited.exitStatus, 1) << unlimited.Describe();
  ASSERT_EQ(Pieces(unlimited.output).size(), 16U * 3) << unlimited.Describe();
  const ProcessResult claimed = RunLimited("--as=200000000", arguments);
  EXPECT_EQ(claimed.exitStatus, 1) << claimed.Describe();
  EXPECT_EQ(claimed.output, unlimited.output) << claimed.Describe();
  EXPECT_EQ(claimed.errors, "") << claimed.Describe();
}

// Not under a sanitizer, as above. Results wait in order behind a named pipe that has no writer
// yet; with --source each would hold 12 MiB. Forty of them held at once do not fit under 450 MB,
// and what a run holds stays within a fixed budget however many wait, so the run fits whole.
TEST_F(PosixProcessEnvironmentTest, AddressSpaceLimitHoldsResultsWaitingBehindAPipeWithinBounds) {
  const TestProject project = LargeSourceProject();
  const std::string bytes = Text(WriteVbaProject(project).bytes);
  constexpr int Files = 40;
  std::string command = "set -o pipefail; /usr/bin/prlimit --as=450000000 " + ReachableProgram() +
                        " --inspect --source -j 2 head";
  std::string euros;
  for (int index = 0; index < 26; ++index) {
    euros += "\u20AC";
  }
  std::string expected = "head: clean\n";
  for (int index = 0; index < Files; ++index) {
    const std::string name = std::to_string(10 + index) + ".dvb";
    Write(name, bytes);
    command += " " + name;
    // Each line cut to 80 bytes: the source's second line shows as 26 of its "€".
    expected += name +
                ": macros\n"
                "\tproject: VBAProject, code page 1252, at offset 0\n"
                "\tlevel: notice (nothing found)\n"
                "\tmodule: Module1 (standard), 1 line of code\n"
                "\t\tAttribute VB_Name = \"Module1\"\n"
                "\t\t" +
                euros + "\n";
  }
  command += " | cut -b 1-80";
  MakeFifo("head");

  // The pipe's writer comes once the run has stopped working: every worker then waits, with the
  // results that can wait; and all of them are made by then where none has to wait.
  std::atomic<bool> runEnded{false};
  std::thread writer([this, &runEnded] {
    const std::filesystem::path program = Folder() / "bin" / "vbascan";
    std::optional<pid_t> run;
    std::optional<long long> ticks;
    for (int idle = 0; idle < 5 && !runEnded;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!run) {
        run = ProcessRunning(program);
        continue;
      }
      const std::optional<long long> now = ProcessorTicks(*run);
      if (!now) {
        break;
      }
      idle = now == ticks ? idle + 1 : 0;
      ticks = now;
    }
    for (; !runEnded; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      const int head = ::open((Folder() / "head").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (head >= 0) {
        ::close(head);  // a clean file of no bytes
        return;
      }
    }
  });
  ProcessRequest request;
  request.arguments = {"/bin/bash", "-c", command};
  request.workingFolder = Folder();
  request.asUnprivilegedUser = true;
  request.timeout = std::chrono::seconds(240);
  const ProcessResult run = RunProcess(request);
  runEnded = true;
  writer.join();
  EXPECT_EQ(run.exitStatus, 1) << run.Describe().substr(0, 3000);
  EXPECT_EQ(run.output, expected) << run.Describe().substr(0, 3000);
  EXPECT_TRUE(run.errors.starts_with("vbascan: 41 files,")) << run.Describe().substr(0, 3000);
}

}  // namespace
