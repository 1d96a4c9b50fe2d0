// Reading a VBA project: finding its storages, the dir and PROJECT streams, each module's source.
#include "VbaProject.h"

#include <algorithm>
#include <map>
#include <set>

#include "AsciiCase.h"
#include "CompoundFile.h"
#include "Decompress.h"
#include "DirStream.h"
#include "EFormatError.h"
#include "ProjectStream.h"
#include "ProjectStreamName.h"
#include "SourceText.h"
#include "text/CodePage.h"

namespace vba {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

std::string Number(std::uint64_t value) { return std::to_string(value); }

class ProjectReading {
 public:
  explicit ProjectReading(Project& project) : project_(project) {}

  void Note(ProblemKind kind, std::string where, std::string text) {
    if (!project_.problem) {
      project_.problem = text;
    }
    project_.problems.push_back({kind, std::move(where), std::move(text)});
  }

  // Text of the project in its code page, from the stream `where`.
  std::string Text(std::span<const unsigned char> bytes, const std::string& where) {
    auto converted = text::Utf8FromCodePage(bytes, project_.codePage);
    if (!converted.knownCodePage) {
      UnknownCodePage(where);
    }
    return std::move(converted.utf8);
  }

  // A name in the code page, or in UTF-16LE (`unicode`); what is not text is noted and shown as
  // U+FFFD, control characters too.
  std::string Name(std::span<const unsigned char> bytes, bool unicode, const std::string& what) {
    auto converted = unicode ? text::ConvertedText{text::ShownUtf8FromUtf16Le(bytes)}
                             : text::Utf8FromCodePage(bytes, project_.codePage);
    if (!converted.knownCodePage) {
      UnknownCodePage("dir");
    } else if (converted.replaced) {
      Note(ProblemKind::NotText, "dir",
           what + " is not text in " +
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
      Note(ProblemKind::NotText, "dir", what + " holds control characters");
    }
    return name;
  }

  void UnknownCodePage(const std::string& where) {
    Note(ProblemKind::UnknownCodePage, where,
         "code page " + Number(project_.codePage) + " is not known to the system");
  }

 private:
  Project& project_;
};

// The storage that holds the project's _VBA_PROJECT and dir streams.
std::size_t FindVbaStorage(const CompoundFile& file, std::optional<std::uint64_t> markerEntry,
                           bool& entryFound) {
  const auto& entries = file.Entries();
  if (!markerEntry) {
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
      const auto parent = file.Parent(entry);
      if (entries[entry].type == EntryType::Stream &&
          SameEntryName(entries[entry].name, ProjectStreamName()) && parent) {
        entryFound = true;
        return *parent;
      }
    }
    throw EFormatError("the compound file holds no _VBA_PROJECT stream", ProblemKind::NotFound);
  }
  const auto entry = file.EntryAt(*markerEntry);
  const std::string where = "the directory entry at byte " + Number(*markerEntry);
  if (!entry || entries[*entry].type == EntryType::Unused) {
    throw EFormatError("no directory entry in use starts at byte " + Number(*markerEntry),
                       ProblemKind::NotFound);
  }
  entryFound = true;
  if (entries[*entry].type == EntryType::Stream) {
    const auto parent = file.Parent(*entry);
    if (!parent) {
      throw EFormatError(where + " is not reached by the directory's tree", ProblemKind::NotFound);
    }
    return *parent;
  }
  if (file.Child(*entry, ProjectStreamName())) {
    return *entry;
  }
  if (const auto vba = file.Child(*entry, u"VBA"); vba && file.Child(*vba, ProjectStreamName())) {
    return *vba;
  }
  throw EFormatError(where + " is a storage that holds no VBA project", ProblemKind::NotFound);
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& letter : folded) {
    letter = AsciiUpper(letter);
  }
  return folded;
}

// The code units of UTF-16LE bytes; an odd last byte is left out.
std::u16string Utf16Units(std::span<const unsigned char> bytes) {
  std::u16string units;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    units += static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  return units;
}

// Valid UTF-8, as the code page converter gives it, in UTF-16.
std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string units;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (char32_t{0x7F} >> length);
    for (std::size_t next = 1; next < length && at + next < text.size(); ++next) {
      const char32_t trail = static_cast<unsigned char>(text[at + next]);
      point = (point << 6U) | (trail & char32_t{0x3F});
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (point >> 10U));
      units += static_cast<char16_t>(0xDC00 + (point & char32_t{0x3FF}));
    } else {
      units += static_cast<char16_t>(point);
    }
    at += length;
  }
  return units;
}

// The entries' names, for messages: each in UTF-8, separated by commas.
std::string EntryNames(const CompoundFile& file, const std::vector<std::size_t>& entries) {
  std::string names;
  for (const std::size_t entry : entries) {
    names += (names.empty() ? "" : ", ") + Utf8Name(file.Entries()[entry].name);
  }
  return names;
}

// Reads the modules' sources. Each stream is read once however many modules name it, and what
// all modules together read, decompress and produce is bounded, so that no dir stream, however
// many modules it lists, makes the work grow past a fixed limit.
class SourceReader {
 public:
  SourceReader(const CompoundFile& file, std::size_t vbaStorage, std::uint16_t codePage,
               const ProjectLines& lines, ProjectReading& reading)
      : file_(file),
        codePage_(codePage),
        reading_(reading),
        byName_(file.Children(vbaStorage)),
        streamBytesLeft_(file.Size()) {
    // Sorted once, so that each module's lookup costs a search however many entries there are.
    std::ranges::stable_sort(byName_, [&file](std::size_t left, std::size_t right) {
      return CompareEntryNames(file.Entries()[left].name, file.Entries()[right].name) < 0;
    });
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

  // The entry of the module's stream, looked up by the name the dir stream stores (its UTF-16
  // form where it has one) as the compound file compares names. Where the storage holds several
  // entries of that name, or the two forms of the name lead to different entries, the project
  // has a problem: which stream is meant cannot be told. Raises EFormatError where none is.
  std::size_t StreamEntry(const DirModule& record, const Module& module) {
    std::optional<std::u16string> unicode;
    if (record.unicodeStreamName) {
      unicode = Utf16Units(*record.unicodeStreamName);
    }
    std::optional<std::u16string> inCodePage;
    const auto converted = text::Utf8FromCodePage(record.streamName, codePage_);
    if (converted.knownCodePage && !converted.replaced) {
      inCodePage = Utf16FromUtf8(converted.utf8);
    }
    if (!unicode && !inCodePage) {
      throw EFormatError("its stream name is not text in code page " + Number(codePage_) +
                             " and has no UTF-16 form: its stream cannot be told",
                         ProblemKind::NotText);
    }
    const auto named = Named(unicode ? *unicode : *inCodePage);
    if (unicode && inCodePage) {
      // A code page that cannot spell the name gives "?" for a letter, which names no entry.
      if (const auto other = Named(*inCodePage); !other.empty() && other != named) {
        reading_.Note(ProblemKind::AmbiguousName, module.stream,
                      "module " + module.name + ": its stream name in code page " +
                          Number(codePage_) + " (" + converted.utf8 + ") and in UTF-16 (" +
                          Utf8Name(*unicode) + ") name different entries");
      }
    }
    if (named.empty()) {
      throw EFormatError("the VBA storage holds no stream named " + module.stream,
                         ProblemKind::NotFound);
    }
    if (named.size() == 1) {
      return named.front();
    }
    // The entry whose name is the stored one unit for unit, else the first in the tree's order.
    const std::u16string& stored = unicode ? *unicode : *inCodePage;
    std::size_t shown = named.front();
    const auto exact = std::ranges::count_if(
        named, [&](std::size_t entry) { return file_.Entries()[entry].name == stored; });
    if (exact == 1) {
      shown = *std::ranges::find_if(
          named, [&](std::size_t entry) { return file_.Entries()[entry].name == stored; });
    }
    reading_.Note(ProblemKind::AmbiguousName, module.stream,
                  "module " + module.name + ": " + Number(named.size()) +
                      " entries of the VBA storage bear its stream's name as the compound file "
                      "compares names (" +
                      EntryNames(file_, named) +
                      "): which one is meant cannot be told; the source "
                      "shown is that of " +
                      Utf8Name(file_.Entries()[shown].name));
    return shown;
  }

  // Fills in the source of the module whose stream is `entry`, and what it tells; raises
  // EFormatError.
  void Read(Module& module, std::size_t entry) {
    const auto& stream = Stream(entry);
    if (module.sourceOffset > stream.size()) {
      throw EFormatError("its source offset " + Number(module.sourceOffset) +
                             " lies past the end of its " + Number(stream.size()) + "-byte stream",
                         ProblemKind::DamagedSource);
    }
    auto container = std::span(stream).subspan(module.sourceOffset);
    const bool inputCut = container.size() > compressedLeft_;
    container = container.first(std::min(container.size(), compressedLeft_));
    compressedLeft_ -= container.size();
    const std::size_t cap = std::min(MaxModuleSourceBytes, sourceLeft_);
    const auto source = Decompress(container, cap);
    sourceLeft_ -= source.bytes.size();
    module.source = reading_.Text(source.bytes, module.stream);
    module.codeLines = CodeLines(module.source);
    module.autoRun = AutoRunProcedures(module.source, module.kind);
    if (!source.problem) {
      return;
    }
    if (inputCut) {
      throw EFormatError("the project's compressed sources exceed the limit of " +
                             Number(MaxProjectSourceBytes * 2) + " bytes",
                         ProblemKind::LimitReached);
    }
    if (source.bytes.size() == cap && cap < MaxModuleSourceBytes) {
      throw EFormatError(
          "the project's sources exceed the limit of " + Number(MaxProjectSourceBytes) + " bytes",
          ProblemKind::LimitReached);
    }
    throw EFormatError(*source.problem, source.limitReached ? ProblemKind::LimitReached
                                                            : ProblemKind::DamagedSource);
  }

 private:
  const CompoundFile& file_;
  std::uint16_t codePage_;
  ProjectReading& reading_;
  // The VBA storage's entries by name as the format orders names; of the same name, in the
  // order of the storage's tree.
  std::vector<std::size_t> byName_;
  std::set<std::string> documents_;
  std::set<std::string> forms_;
  std::map<std::size_t, std::vector<unsigned char>> read_;
  // In a sound file streams do not share sectors, so together they hold no more than the file.
  std::uint64_t streamBytesLeft_;
  // Compressed sources take a little more room than their text at worst.
  std::size_t compressedLeft_ = MaxProjectSourceBytes * 2;
  std::size_t sourceLeft_ = MaxProjectSourceBytes;

  // The entries of the VBA storage named `name` as the format compares names.
  [[nodiscard]] std::vector<std::size_t> Named(std::u16string_view name) const {
    const auto& entries = file_.Entries();
    const auto first = std::lower_bound(byName_.begin(), byName_.end(), name,
                                        [&entries](std::size_t entry, std::u16string_view value) {
                                          return CompareEntryNames(entries[entry].name, value) < 0;
                                        });
    const auto last = std::upper_bound(first, byName_.end(), name,
                                       [&entries](std::u16string_view value, std::size_t entry) {
                                         return CompareEntryNames(value, entries[entry].name) < 0;
                                       });
    return {first, last};
  }

  const std::vector<unsigned char>& Stream(std::size_t entry) {
    if (const auto cached = read_.find(entry); cached != read_.end()) {
      return cached->second;
    }
    const std::uint64_t size = file_.Entries()[entry].size;
    if (size > streamBytesLeft_) {
      throw EFormatError("the modules' streams together hold more than the file's " +
                             Number(file_.Size()) + " bytes",
                         ProblemKind::LimitReached);
    }
    streamBytesLeft_ -= size;
    return read_.emplace(entry, file_.ReadStream(entry)).first->second;
  }
};

// Reads the project of `file` into `project`; `entryFound` is set once the entry at
// `markerEntry` (when one is given) is known to be in use.
void ReadInto(Project& project, const CompoundFile& file, std::optional<std::uint64_t> markerEntry,
              bool& entryFound) {
  ProjectReading reading(project);
  if (file.Problem()) {
    reading.Note(ProblemKind::DamagedCompoundFile, "directory", *file.Problem());
  }
  const std::size_t vbaStorage = FindVbaStorage(file, markerEntry, entryFound);
  const auto dirEntries = file.ChildrenNamed(vbaStorage, u"dir");
  if (dirEntries.empty()) {
    throw EFormatError("the VBA storage holds no dir stream", ProblemKind::NotFound);
  }
  if (dirEntries.size() > 1) {
    reading.Note(ProblemKind::AmbiguousName, "dir",
                 Number(dirEntries.size()) + " entries of the VBA storage are named dir (" +
                     EntryNames(file, dirEntries) +
                     "): which one is meant cannot be told; the first is read");
  }
  const auto dir = Decompress(file.ReadStream(dirEntries.front()), MaxDirStreamBytes);
  if (dir.problem) {
    reading.Note(dir.limitReached ? ProblemKind::LimitReached : ProblemKind::DamagedDirStream,
                 "dir", "dir stream: " + *dir.problem);
  }
  const DirInfo info = ParseDirStream(dir.bytes, MaxModules);
  if (info.problem) {
    reading.Note(info.limitReached ? ProblemKind::LimitReached : ProblemKind::DamagedDirStream,
                 "dir", *info.problem);
  }
  project.codePage = info.codePage;
  project.name = reading.Name(info.projectName, false, "the project's name");

  ProjectLines lines;
  const auto projectStorage = file.Parent(vbaStorage);
  const auto projectEntries =
      projectStorage ? file.ChildrenNamed(*projectStorage, u"PROJECT") : std::vector<std::size_t>();
  if (!projectEntries.empty()) {
    if (projectEntries.size() > 1) {
      reading.Note(ProblemKind::AmbiguousName, "PROJECT",
                   Number(projectEntries.size()) + " entries beside the VBA storage are named " +
                       "PROJECT (" + EntryNames(file, projectEntries) +
                       "): which one is meant cannot be told; the first is read");
    }
    try {
      lines = ParseProjectStream(file.ReadStream(projectEntries.front()), project.codePage);
    } catch (const EFormatError& error) {
      reading.Note(ProblemKind::DamagedProjectStream, "PROJECT",
                   std::string("PROJECT stream: ") + error.what());
    }
  } else {
    reading.Note(ProblemKind::NotFound, "PROJECT",
                 "no PROJECT stream beside the VBA storage: document modules and forms are shown "
                 "as classes");
  }

  SourceReader sources(file, vbaStorage, project.codePage, lines, reading);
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
      reading.Note(ProblemKind::DamagedDirStream, "dir",
                   "module " + module.name + " has no source offset");
    } else {
      module.sourceOffset = *record.sourceOffset;
      try {
        sources.Read(module, sources.StreamEntry(record, module));
      } catch (const EFormatError& error) {
        reading.Note(error.Kind(), module.stream, "module " + module.name + ": " + error.what());
      }
    }
    project.modules.push_back(std::move(module));
  }
  project.locked = lines.locked;
  AnalyseProject(project);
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

ProjectAt ReadProjectAt(std::span<const unsigned char> bytes,
                        std::optional<std::uint64_t> markerEntryOffset) {
  ProjectAt read;
  try {
    const CompoundFile file(bytes);
    ReadInto(read.project, file, markerEntryOffset, read.entryFound);
  } catch (const EFormatError& error) {
    // What stopped the reading comes after what was noted on the way.
    if (!read.project.problem) {
      read.project.problem = error.what();
    }
    read.project.problems.push_back({error.Kind(), "compound file", error.what()});
  }
  return read;
}

Project ReadProject(std::span<const unsigned char> bytes,
                    std::optional<std::uint64_t> markerEntryOffset) {
  return ReadProjectAt(bytes, markerEntryOffset).project;
}

}  // namespace vba
