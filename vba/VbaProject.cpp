// Reading a VBA project: finding its storages, the dir and PROJECT streams, each module's source.
#include "VbaProject.h"

#include <algorithm>
#include <map>
#include <set>

#include "CompoundFile.h"
#include "Decompress.h"
#include "DirStream.h"
#include "EFormatError.h"
#include "ProjectStream.h"
#include "SourceText.h"
#include "scan/Marker.h"
#include "scan/os/CodePage.h"

namespace vba {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

std::string Number(std::uint64_t value) { return std::to_string(value); }

class ProjectReading {
 public:
  explicit ProjectReading(Project& project) : project_(project) {}

  void Note(std::string text) {
    if (!project_.problem) {
      project_.problem = std::move(text);
    }
  }

  // Text of the project in its code page.
  std::string Text(std::span<const unsigned char> bytes) {
    auto converted = os::Utf8FromCodePage(bytes, project_.codePage);
    if (!converted.knownCodePage) {
      Note("code page " + Number(project_.codePage) + " is not known to the system");
    }
    return std::move(converted.utf8);
  }

  // A name in the code page, or in UTF-16LE (`unicode`); what is not text is noted and shown as
  // U+FFFD, control characters too.
  std::string Name(std::span<const unsigned char> bytes, bool unicode, const std::string& what) {
    auto converted = unicode ? os::Utf8FromCodePage(bytes, os::Utf16LeCodePage)
                             : os::Utf8FromCodePage(bytes, project_.codePage);
    if (!converted.knownCodePage) {
      Note("code page " + Number(project_.codePage) + " is not known to the system");
    } else if (converted.replaced) {
      Note(what + " is not text in " +
           (unicode ? std::string("UTF-16") : "code page " + Number(project_.codePage)));
    }
    std::string name;
    bool controls = false;
    for (const char letter : converted.utf8) {
      const auto byte = static_cast<unsigned char>(letter);
      controls = controls || byte < 0x20 || byte == 0x7F;
      if (byte < 0x20 || byte == 0x7F) {
        name += ReplacementCharacter;
      } else {
        name += letter;
      }
    }
    if (controls) {
      Note(what + " holds control characters");
    }
    return name;
  }

 private:
  Project& project_;
};

// The storage that holds the project's _VBA_PROJECT and dir streams.
std::size_t FindVbaStorage(const CompoundFile& file, std::optional<std::uint64_t> markerEntry) {
  const auto& entries = file.Entries();
  if (!markerEntry) {
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
      const auto parent = file.Parent(entry);
      if (entries[entry].type == EntryType::Stream &&
          SameEntryName(entries[entry].name, ProjectStreamName()) && parent) {
        return *parent;
      }
    }
    throw EFormatError("the compound file holds no _VBA_PROJECT stream");
  }
  const auto entry = file.EntryAt(*markerEntry);
  const std::string where = "the directory entry at byte " + Number(*markerEntry);
  if (!entry || entries[*entry].type == EntryType::Unused) {
    throw EFormatError("no directory entry in use starts at byte " + Number(*markerEntry));
  }
  if (entries[*entry].type == EntryType::Stream) {
    const auto parent = file.Parent(*entry);
    if (!parent) {
      throw EFormatError(where + " is not reached by the directory's tree");
    }
    return *parent;
  }
  if (file.Child(*entry, ProjectStreamName())) {
    return *entry;
  }
  if (const auto vba = file.Child(*entry, u"VBA"); vba && file.Child(*vba, ProjectStreamName())) {
    return *vba;
  }
  throw EFormatError(where + " is a storage that holds no VBA project");
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& letter : folded) {
    if (letter >= 'a' && letter <= 'z') {
      letter = static_cast<char>(letter - 'a' + 'A');
    }
  }
  return folded;
}

// Reads the modules' sources. Each stream is read once however many modules name it, and what
// all modules together read, decompress and produce is bounded, so that no dir stream, however
// many modules it lists, makes the work grow past a fixed limit.
class SourceReader {
 public:
  SourceReader(const CompoundFile& file, std::size_t vbaStorage, const ProjectLines& lines,
               ProjectReading& reading)
      : file_(file), reading_(reading), streamBytesLeft_(file.Size()) {
    for (const std::size_t entry : file.Children(vbaStorage)) {
      if (file.Entries()[entry].type == EntryType::Stream) {
        streams_.emplace(Folded(Utf8Name(file.Entries()[entry].name)), entry);
      }
    }
    for (const std::string& name : lines.documents) {
      documents_.insert(Folded(name));
    }
    for (const std::string& name : lines.forms) {
      forms_.insert(Folded(name));
    }
  }

  [[nodiscard]] ModuleKind KindOf(const DirModule& module, const std::string& name) const {
    if (module.procedural) {
      return ModuleKind::Standard;
    }
    if (documents_.contains(Folded(name))) {
      return ModuleKind::Document;
    }
    if (forms_.contains(Folded(name))) {
      return ModuleKind::Form;
    }
    return ModuleKind::Class;
  }

  // Fills in the module's source and what it tells; raises EFormatError.
  void Read(Module& module) {
    const auto& stream = Stream(module.stream);
    if (module.sourceOffset > stream.size()) {
      throw EFormatError("its source offset " + Number(module.sourceOffset) +
                         " lies past the end of its " + Number(stream.size()) + "-byte stream");
    }
    auto container = std::span(stream).subspan(module.sourceOffset);
    const bool inputCut = container.size() > compressedLeft_;
    container = container.first(std::min(container.size(), compressedLeft_));
    compressedLeft_ -= container.size();
    const std::size_t cap = std::min(MaxModuleSourceBytes, sourceLeft_);
    const auto source = Decompress(container, cap);
    sourceLeft_ -= source.bytes.size();
    module.source = reading_.Text(source.bytes);
    module.codeLines = CodeLines(module.source);
    module.autoRun = AutoRunProcedures(module.source, module.kind);
    if (!source.problem) {
      return;
    }
    if (inputCut) {
      throw EFormatError("the project's compressed sources exceed the limit of " +
                         Number(MaxProjectSourceBytes * 2) + " bytes");
    }
    if (source.bytes.size() == cap && cap < MaxModuleSourceBytes) {
      throw EFormatError("the project's sources exceed the limit of " +
                         Number(MaxProjectSourceBytes) + " bytes");
    }
    throw EFormatError(*source.problem);
  }

 private:
  const CompoundFile& file_;
  ProjectReading& reading_;
  std::map<std::string, std::size_t> streams_;  // by name in upper case
  std::set<std::string> documents_;
  std::set<std::string> forms_;
  std::map<std::size_t, std::vector<unsigned char>> read_;
  // In a sound file streams do not share sectors, so together they hold no more than the file.
  std::uint64_t streamBytesLeft_;
  // Compressed sources take a little more room than their text at worst.
  std::size_t compressedLeft_ = MaxProjectSourceBytes * 2;
  std::size_t sourceLeft_ = MaxProjectSourceBytes;

  const std::vector<unsigned char>& Stream(const std::string& name) {
    const auto named = streams_.find(Folded(name));
    if (named == streams_.end()) {
      throw EFormatError("the VBA storage holds no stream named " + name);
    }
    const std::size_t entry = named->second;
    if (const auto cached = read_.find(entry); cached != read_.end()) {
      return cached->second;
    }
    const std::uint64_t size = file_.Entries()[entry].size;
    if (size > streamBytesLeft_) {
      throw EFormatError("the modules' streams together hold more than the file's " +
                         Number(file_.Size()) + " bytes");
    }
    streamBytesLeft_ -= size;
    return read_.emplace(entry, file_.ReadStream(entry)).first->second;
  }
};

void ReadInto(Project& project, std::span<const unsigned char> bytes,
              std::optional<std::uint64_t> markerEntry) {
  ProjectReading reading(project);
  const CompoundFile file(bytes);
  if (file.Problem()) {
    reading.Note(*file.Problem());
  }
  const std::size_t vbaStorage = FindVbaStorage(file, markerEntry);
  const auto dirEntry = file.Child(vbaStorage, u"dir");
  if (!dirEntry) {
    throw EFormatError("the VBA storage holds no dir stream");
  }
  const auto dir = Decompress(file.ReadStream(*dirEntry), MaxDirStreamBytes);
  if (dir.problem) {
    reading.Note("dir stream: " + *dir.problem);
  }
  const DirInfo info = ParseDirStream(dir.bytes, MaxModules);
  if (info.problem) {
    reading.Note(*info.problem);
  }
  project.codePage = info.codePage;
  project.name = reading.Name(info.projectName, false, "the project's name");

  ProjectLines lines;
  const auto projectStorage = file.Parent(vbaStorage);
  const auto projectEntry =
      projectStorage ? file.Child(*projectStorage, u"PROJECT") : std::optional<std::size_t>();
  if (projectEntry) {
    try {
      lines = ParseProjectStream(file.ReadStream(*projectEntry), project.codePage);
    } catch (const EFormatError& error) {
      reading.Note(std::string("PROJECT stream: ") + error.what());
    }
  } else {
    reading.Note(
        "no PROJECT stream beside the VBA storage: document modules and forms are shown "
        "as classes");
  }

  SourceReader sources(file, vbaStorage, lines, reading);
  for (std::size_t at = 0; at < info.modules.size(); ++at) {
    const DirModule& record = info.modules[at];
    const std::string what = "the name of module " + Number(at + 1);
    Module module;
    const std::string codePageName = reading.Name(record.name, false, what);
    module.name = record.unicodeName ? reading.Name(*record.unicodeName, true, what) : codePageName;
    const std::string streamWhat = "the stream name of module " + Number(at + 1);
    module.stream = record.unicodeStreamName
                        ? reading.Name(*record.unicodeStreamName, true, streamWhat)
                        : reading.Name(record.streamName, false, streamWhat);
    module.kind = sources.KindOf(record, codePageName);
    module.readOnly = record.readOnly;
    module.isPrivate = record.isPrivate;
    if (!record.sourceOffset) {
      reading.Note("module " + module.name + " has no source offset");
    } else {
      module.sourceOffset = *record.sourceOffset;
      try {
        sources.Read(module);
      } catch (const EFormatError& error) {
        reading.Note("module " + module.name + ": " + error.what());
      }
    }
    project.modules.push_back(std::move(module));
  }
}

}  // namespace

bool DirectoryHasEntryAt(std::span<const unsigned char> bytes, std::uint64_t entryOffset) {
  try {
    const CompoundFile file(bytes);
    const auto entry = file.EntryAt(entryOffset);
    return entry && file.Entries()[*entry].type != EntryType::Unused;
  } catch (const EFormatError&) {
    return false;
  }
}

Project ReadProject(std::span<const unsigned char> bytes,
                    std::optional<std::uint64_t> markerEntryOffset) {
  Project project;
  try {
    ReadInto(project, bytes, markerEntryOffset);
  } catch (const EFormatError& error) {
    if (!project.problem) {
      project.problem = error.what();
    }
  }
  return project;
}

}  // namespace vba
