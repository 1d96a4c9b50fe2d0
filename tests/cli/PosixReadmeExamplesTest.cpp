// The examples of README.md and docs/vbascan.md, run as shown. The tree they describe is made
// here: drawings/ with two clean drawings and one of the 2004 format whose VBA project, written
// by the test support's writer, is Czech. Every command of each `console` block runs in bash in
// the folder that holds drawings/, with vbascan first on the PATH, and must print what the block
// shows under it: standard output and standard error together, as a terminal shows them. The one
// things allowed to differ are the time a run took (the summary line's "N.NN s" and the JSON
// summary's "elapsed_seconds") and the files' modification times (the records' "mtime"), as
// the tree is made anew. The files' sizes are fixed, so every other figure is exact.
#include <cstdint>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "VbascanFixture.h"
#include "tests/support/Drawing2004Writer.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return text.str();
}

void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t index = 0; index < 4; ++index) {
    bytes[offset + index] = static_cast<char>(value >> (8 * index));
  }
}

// Drawing data: a drawing's sections are compressed, so their bytes look random. The engine is
// fixed by the standard, so the same bytes come on every system.
std::string DrawingData(std::size_t size, std::uint32_t seed) {
  std::minstd_rand engine(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(engine() >> 8);
  }
  return bytes;
}

// The file header of a drawing of the 2004 format or later (AC1018, AC1024, AC1027, AC1032):
// 0x80 bytes in the clear, then the 0x6C bytes of the encrypted header, whose first 12 bytes are
// the text "AcFssFcAJMB" and a NUL, XORed with the format's fixed pseudo-random sequence; data
// pages start at 0x100.
std::string Header2004(const std::string& version, std::uint32_t projectSection) {
  std::string header(0x100, '\0');
  header.replace(0, version.size(), version);
  header[0x0C] = '\x03';
  Put32(header, 0x0D, 0x1C0);  // the preview's address
  header[0x11] = '\x21';       // the writer's version
  header[0x13] = '\x1E';       // code page 30, ANSI 1252
  Put32(header, 0x20, 0x160);  // the summary information's address
  Put32(header, 0x24, projectSection);
  Put32(header, 0x28, 0x80);
  std::string plain(0x6C, '\0');
  plain.replace(0, 11, "AcFssFcAJMB");
  Put32(plain, 0x10, 0x6C);
  Put32(plain, 0x14, 0x04);
  Put32(plain, 0x48, 0x20);
  Put32(plain, 0x4C, 0x80);
  Put32(plain, 0x50, 0x40);
  std::uint32_t seed = 1;
  for (std::size_t index = 0; index < plain.size(); ++index) {
    seed = seed * 0x343FD + 0x269EC3;
    header[0x80 + index] = static_cast<char>(plain[index] ^ static_cast<char>(seed >> 16));
  }
  return header;
}

// The file header of a drawing of the 2000 format (AC1015): the version, the preview's address,
// the code page, the locators of its sections (header variables, classes, object map) and the
// sentinel that ends the header.
std::string Header2000(std::size_t size) {
  std::string header(0x15, '\0');
  header.replace(0, 6, "AC1015");
  header[0x0C] = '\x01';
  Put32(header, 0x0D, 0x2000);
  header[0x13] = '\x1E';
  header += std::string(4, '\0');
  Put32(header, 0x15, 3);
  const std::uint32_t sections[3][2] = {{0x100, 0x1F00}, {0x4000, 0x400}, {0x4400, 0x10000}};
  for (std::uint32_t number = 0; number < 3; ++number) {
    std::string locator(9, '\0');
    locator[0] = static_cast<char>(number);
    Put32(locator, 1, sections[number][0]);
    Put32(locator, 5, sections[number][1]);
    header += locator;
  }
  header += std::string(2, '\0');  // the CRC, which nothing here reads
  header += "\x95\xA0\x4E\x28\x99\x82\x1A\xE5\x5E\x41\xE0\x5F\x9D\x3A\x4D";
  header += '\0';
  return header + DrawingData(size - header.size(), 2000);
}

// The project of rozvody.dwg, in code page 1250 as a Czech office's AutoCAD writes it.
TestProject CzechProject() {
  TestProject project;
  project.name = "V\xFDkresy";  // "Výkresy"
  project.codePage = 1250;
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                 "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n"
                 "    MsgBox \"Ulo\x9E\x65no\"\r\n"  // "Uloženo"
                 "End Sub\r\n",
       .cacheBytes = 1200},
      {.name = "V\xFDpo\xE8\x65t",  // "Výpočet"
       .unicodeName = u"V\u00FDpo\u010Det",
       .source = "Attribute VB_Name = \"V\xFDpo\xE8\x65t\"\r\n"
                 "Sub Plocha()\r\n"
                 "    ' spo\xE8\xEDt\xE1 plochu\r\n"  // "spočítá"
                 "End Sub\r\n",
       .cacheBytes = 800},
  };
  return project;
}

// The files of the README's tree, by path: drawings/hala/rozvody.dwg holds the project.
std::vector<std::pair<std::string, std::string>> ExampleTree() {
  // The project's section in pages as the format lays them out, its compound file where the
  // README shows it; the drawing's other data in free gaps before the pages and after them.
  constexpr std::uint64_t compoundFileAt = 1172496;
  constexpr std::int64_t size = 1638400;
  TestDrawing2004 layout;
  layout.project = WriteVbaProject(CzechProject()).bytes;
  const std::string before = DrawingData(compoundFileAt - 0x100 - 0x30, 2004);
  layout.leadingGap.assign(before.begin(), before.end());
  WrittenDrawing2004 written = WriteDrawing2004(layout);
  // The page map's compressed size may change with the gap's: a few rounds make the size exact.
  for (int round = 0; round < 4 && static_cast<std::int64_t>(written.bytes.size()) != size;
       ++round) {
    const std::string after = DrawingData(
        static_cast<std::size_t>(static_cast<std::int64_t>(layout.trailingGap.size()) + size -
                                 static_cast<std::int64_t>(written.bytes.size())),
        2005);
    layout.trailingGap.assign(after.begin(), after.end());
    written = WriteDrawing2004(layout);
  }
  if (written.compoundFileAt != compoundFileAt ||
      static_cast<std::int64_t>(written.bytes.size()) != size) {
    throw std::logic_error("rozvody.dwg is not laid out as the README shows it");
  }
  const std::string rozvody(written.bytes.begin(), written.bytes.end());
  const std::string plan = Header2004("AC1032", 0);
  return {{"drawings/hala/plan.dwg", plan + DrawingData(2211840 - plan.size(), 2018)},
          {"drawings/hala/rozvody.dwg", rozvody},
          {"drawings/kancelare.dwg", Header2000(942080)}};
}

struct Example {
  std::string document{};
  std::size_t line = 0;  // of the command, from 1
  std::string command{};
  std::string expected{};  // the lines under the command, each ended by a newline
};

// Every command of the `console` blocks of a Markdown file.
std::vector<Example> ConsoleExamples(const std::string& document) {
  std::vector<Example> examples;
  std::istringstream lines(Slurp(std::filesystem::path(DOCUMENTS_FOLDER) / document));
  bool inBlock = false;
  std::size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (!inBlock) {
      inBlock = line == "```console";
    } else if (line.starts_with("```")) {
      inBlock = false;
    } else if (line.starts_with("$ ")) {
      examples.push_back({.document = document, .line = number, .command = line.substr(2)});
    } else if (!examples.empty()) {
      examples.back().expected += line + "\n";
    } else {
      throw std::runtime_error(document + ":" + std::to_string(number) +
                               ": output before the first command of a console block");
    }
  }
  return examples;
}

// The run's time made one placeholder, in the summary line and in the JSON summary, and so the
// files' modification times in the records.
std::string WithoutTimes(const std::string& text) {
  static const std::regex summaryTime(R"(^(vbascan: [0-9]+ files?, .* skipped), [0-9.]+ s$)",
                                      std::regex::multiline);
  static const std::regex jsonTime(R"("elapsed_seconds":[0-9.eE+-]+)");
  static const std::regex modificationTime(R"("mtime":"[0-9T:.Z-]+")");
  return std::regex_replace(std::regex_replace(std::regex_replace(text, summaryTime, "$1, TIME s"),
                                               jsonTime, "\"elapsed_seconds\":TIME"),
                            modificationTime, "\"mtime\":TIME");
}

class ReadmeExamplesTest : public VbascanTest {
 protected:
  void SetUp() override {
    for (const auto& [path, bytes] : ExampleTree()) {
      Write(path, bytes);
    }
  }

  // Runs a command line as a user types it, in bash, with this build's vbascan found first.
  [[nodiscard]] ProcessResult Shell(const std::string& command) const {
    const std::string program = std::filesystem::absolute(VBASCAN_PATH).string();
    const std::string folder = std::filesystem::path(program).parent_path().string();
    ProcessRequest request;
    request.arguments = {"/bin/bash", "-c", "PATH='" + folder + "':$PATH\nexec 2>&1\n" + command};
    request.workingFolder = Folder();
    return RunProcess(request);
  }
};

TEST_F(ReadmeExamplesTest, EveryConsoleExampleRunsAsShown) {
  // Some examples pipe into jq, as a script would.
  ASSERT_EQ(Shell("command -v jq >/dev/null").exitStatus, 0)
      << "the examples need jq (the Debian package jq)";
  std::vector<Example> examples = ConsoleExamples("README.md");
  ASSERT_GE(examples.size(), 8U) << "the README's console blocks were not found";
  for (Example& example : ConsoleExamples("docs/vbascan.md")) {
    examples.push_back(std::move(example));
  }
  for (const Example& example : examples) {
    const ProcessResult run = Shell(example.command);
    EXPECT_EQ(WithoutTimes(run.output), WithoutTimes(example.expected))
        << example.document << ":" << example.line << ": $ " << example.command << "\n"
        << run.Describe();
  }
}

// The synopsis is the same in the README, docs/vbascan.md, --help, the short usage of a usage
// error and the manual page made from --help.
TEST_F(ReadmeExamplesTest, EverySynopsisAgrees) {
  const std::string synopsis = "vbascan [OPTIONS] [--] PATH...";
  for (const char* document : {"README.md", "docs/vbascan.md"}) {
    EXPECT_NE(
        Slurp(std::filesystem::path(DOCUMENTS_FOLDER) / document).find("\n    " + synopsis + "\n"),
        std::string::npos)
        << document;
  }
  const ProcessResult help = Run({"--help"});
  EXPECT_NE(help.output.find("\nUsage: " + synopsis + "\n"), std::string::npos) << help.Describe();
  const ProcessResult usageError = Run({});
  EXPECT_EQ(usageError.exitStatus, 64) << usageError.Describe();
  EXPECT_NE(usageError.errors.find("Usage: " + synopsis + " "), std::string::npos)
      << usageError.Describe();
#ifdef VBASCAN_MANUAL
  // help2man writes the synopsis as roff: "[\fI\,OPTIONS\/\fR] [\fI\,--\/\fR] \fI\,PATH\/\fR...".
  const std::string manual = Slurp(VBASCAN_MANUAL);
  const std::size_t start = manual.find(".SH SYNOPSIS\n");
  ASSERT_NE(start, std::string::npos) << manual;
  const std::size_t end = manual.find("\n.SH", start + 1);
  std::string shown =
      std::regex_replace(manual.substr(start, end - start),
                         std::regex(R"(\\f[BIR]|\\/|\\,|\.SH SYNOPSIS\n|\.B )"), "");
  shown = std::regex_replace(shown, std::regex(R"(\\-)"), "-");
  shown = std::regex_replace(shown, std::regex("\n"), " ");
  EXPECT_EQ(shown, synopsis) << manual.substr(start, end - start);
#endif
}

}  // namespace
