// Writing VBA projects for tests: dir records, PROJECT text, module streams, their storages.
#include "VbaProjectWriter.h"

#include <stdexcept>

#include "OvbaCompressor.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Add16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
  bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void Add32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<unsigned char>(value >> shift));
  }
}

void AddText(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

Bytes Utf16Le(std::u16string_view text) {
  Bytes bytes;
  for (const char16_t unit : text) {
    Add16(bytes, unit);
  }
  return bytes;
}

std::u16string Widened(std::string_view ascii) {
  std::u16string wide;
  for (const char letter : ascii) {
    if (static_cast<unsigned char>(letter) >= 0x80) {
      throw std::logic_error("a stream name that is not ASCII needs its Unicode form");
    }
    wide += static_cast<char16_t>(letter);
  }
  return wide;
}

// A record: its id, its size and its bytes.
void Record(Bytes& bytes, std::uint16_t id, const Bytes& payload) {
  Add16(bytes, id);
  Add32(bytes, static_cast<std::uint32_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
}

Bytes Of32(std::uint32_t value) {
  Bytes bytes;
  Add32(bytes, value);
  return bytes;
}

Bytes Of16(std::uint16_t value) {
  Bytes bytes;
  Add16(bytes, value);
  return bytes;
}

Bytes OfText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A name of a reference, in both its forms.
void ReferenceName(Bytes& bytes, std::string_view name) {
  Record(bytes, 0x0016, OfText(name));
  Record(bytes, 0x003E, Utf16Le(Widened(name)));
}

// A libid with its size, as references hold them.
void Libid(Bytes& bytes, std::string_view libid) {
  Add32(bytes, static_cast<std::uint32_t>(libid.size()));
  AddText(bytes, libid);
}

// One reference of each kind, so that every reader of these fixtures skips them all.
void References(Bytes& bytes) {
  const std::string_view stdole =
      "*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation";
  ReferenceName(bytes, "stdole");
  Bytes registered;
  Libid(registered, stdole);
  Add32(registered, 0);
  Add16(registered, 0);
  Record(bytes, 0x000D, registered);

  ReferenceName(bytes, "Helpers");
  Bytes project;
  Libid(project, "*\\CC:\\Helpers.dvb");
  Libid(project, "*\\CHelpers.dvb");
  Add32(project, 1);
  Add16(project, 0);
  Record(bytes, 0x000E, project);

  // A control reference: its twiddled part, its own name, its extended part.
  ReferenceName(bytes, "MSForms");
  Bytes twiddled;
  Libid(twiddled, "*\\G{00000000-0000-0000-0000-000000000000}#0.0#0##");
  Add32(twiddled, 0);
  Add16(twiddled, 0);
  Record(bytes, 0x002F, twiddled);
  ReferenceName(bytes, "MSForms");
  Bytes extended;
  Libid(extended, "*\\G{0D452EE1-E08F-101A-852E-02608C4D0BB4}#2.0#0#FM20.DLL#Forms");
  Add32(extended, 0);
  Add16(extended, 0);
  extended.insert(extended.end(), 16, 0);  // original type library
  Add32(extended, 0);                      // cookie
  Record(bytes, 0x0030, extended);

  // An original reference, which a control reference follows.
  Record(bytes, 0x0033, OfText("*\\G{0D452EE1-E08F-101A-852E-02608C4D0BB4}#2.0#0#FM20.DLL#Forms"));
  Record(bytes, 0x002F, twiddled);
  Record(bytes, 0x0030, extended);
}

std::u16string StreamName(const TestModule& module) {
  if (!module.unicodeStreamName.empty()) {
    return module.unicodeStreamName;
  }
  if (module.streamName.empty() && module.unicodeName) {
    return *module.unicodeName;
  }
  return Widened(module.streamName.empty() ? module.name : module.streamName);
}

// The name of the module's entry in the directory.
std::u16string EntryName(const TestModule& module) {
  return module.entryName ? *module.entryName : StreamName(module);
}

}  // namespace

std::vector<unsigned char> DirRecords(const TestProject& project) {
  Bytes bytes;
  Record(bytes, 0x0001, Of32(1));  // Win32
  Record(bytes, 0x004A, Of32(0x6B));
  Record(bytes, 0x0002, Of32(0x0409));
  Record(bytes, 0x0014, Of32(0x0409));
  Record(bytes, 0x0003, Of16(project.codePage));
  Record(bytes, 0x0004, OfText(project.name));
  Record(bytes, 0x0005, {});
  Record(bytes, 0x0040, {});
  Record(bytes, 0x0006, {});
  Record(bytes, 0x003D, {});
  Record(bytes, 0x0007, Of32(0));
  Record(bytes, 0x0008, Of32(0));
  // PROJECTVERSION: its size field says 4, and 6 bytes follow it.
  Add16(bytes, 0x0009);
  Add32(bytes, 4);
  Add32(bytes, 1);
  Add16(bytes, 2);
  Record(bytes, 0x000C, {});
  Record(bytes, 0x003C, {});
  References(bytes);
  Record(bytes, 0x000F, Of16(static_cast<std::uint16_t>(project.modules.size())));
  Record(bytes, 0x0013, Of16(0xFFFF));
  std::uint32_t offset = 0;
  for (const TestModule& module : project.modules) {
    Record(bytes, 0x0019, OfText(module.name));
    if (module.unicodeName) {
      Record(bytes, 0x0047, Utf16Le(*module.unicodeName));
    }
    Record(bytes, 0x001A, OfText(module.streamName.empty() ? module.name : module.streamName));
    if (module.unicodeStreamNameRecord) {
      Record(bytes, 0x0032, Utf16Le(StreamName(module)));
    }
    Record(bytes, 0x001C, {});
    Record(bytes, 0x0048, {});
    offset = static_cast<std::uint32_t>(module.cacheBytes);
    Record(bytes, 0x0031, Of32(offset));
    Record(bytes, 0x001E, Of32(0));
    Record(bytes, 0x002C, Of16(0xFFFF));
    Record(bytes, module.kind == TestModuleKind::Standard ? 0x0021 : 0x0022, {});
    if (module.readOnly) {
      Record(bytes, 0x0025, {});
    }
    if (module.isPrivate) {
      Record(bytes, 0x0028, {});
    }
    Record(bytes, 0x002B, {});
  }
  Record(bytes, 0x0010, {});
  return bytes;
}

// `data` encrypted as the PROJECT stream's CMG=, DPB= and GC= values hold it, in hex digits: the
// seed; the version (2) and the project key (any byte: a reader needs it only to decrypt) each
// XORed with the seed; then ignored bytes, the
// data's length in 4 bytes little-endian and the data, each byte XORed with the sum of the
// encrypted byte two before it and the plain byte before it.
namespace {

std::string EncryptedHex(unsigned char seed, const Bytes& data) {
  constexpr unsigned char ProjectKey = 0x5A;
  Bytes encrypted{seed, static_cast<unsigned char>(seed ^ 2U),
                  static_cast<unsigned char>(seed ^ ProjectKey)};
  unsigned char plainBefore = ProjectKey;
  unsigned char encryptedBefore = encrypted[2];
  unsigned char encryptedTwoBefore = encrypted[1];
  const auto put = [&](unsigned char plain) {
    const auto byte = static_cast<unsigned char>(
        plain ^ static_cast<unsigned char>(encryptedTwoBefore + plainBefore));
    encrypted.push_back(byte);
    encryptedTwoBefore = encryptedBefore;
    encryptedBefore = byte;
    plainBefore = plain;
  };
  for (unsigned count = 0; count < (seed & 6U) / 2U; ++count) {
    put(0x07);
  }
  const auto length = static_cast<std::uint32_t>(data.size());
  for (unsigned shift = 0; shift < 32; shift += 8) {
    put(static_cast<unsigned char>(length >> shift));
  }
  for (const unsigned char plain : data) {
    put(plain);
  }
  std::string hex;
  for (const unsigned char byte : encrypted) {
    constexpr const char* Digits = "0123456789ABCDEF";
    hex += Digits[byte >> 4U];
    hex += Digits[byte & 15U];
  }
  return hex;
}

}  // namespace

std::vector<unsigned char> ProjectText(const TestProject& project) {
  std::string text = "ID=\"{5F2A4B6C-0000-4000-8000-000000000001}\"\r\n";
  for (const TestModule& module : project.modules) {
    switch (module.kind) {
      case TestModuleKind::Document:
        text += "Document=" + module.name + "/&H00000000\r\n";
        break;
      case TestModuleKind::Form:
        text += "BaseClass=" + module.name + "\r\n";
        break;
      case TestModuleKind::Class:
        text += "Class=" + module.name + "\r\n";
        break;
      case TestModuleKind::Standard:
        text += "Module=" + module.name + "\r\n";
        break;
    }
  }
  text += "Name=\"" + project.name +
          "\"\r\nHelpContextID=\"0\"\r\nVersionCompatible32=\"393222000\"\r\n";
  // The protection state (its user-protected bit set with a password), the password, and the
  // visibility (0: the modules cannot be viewed).
  Bytes password{0};
  if (project.password) {
    // A password's hash: a reserved 0xFF, the grbits of key and hash, a 4-byte salt, a 20-byte
    // hash and a 0 terminator, none of them zero but the last.
    password.assign(29, 0x11);
    password[0] = 0xFF;
    password.back() = 0;
  }
  text += "CMG=\"" +
          EncryptedHex(project.protectionSeed,
                       Bytes{static_cast<unsigned char>(project.password ? 1 : 0), 0, 0, 0}) +
          "\"\r\nDPB=\"" + EncryptedHex(project.protectionSeed, password) + "\"\r\nGC=\"" +
          EncryptedHex(project.protectionSeed,
                       Bytes{static_cast<unsigned char>(project.password ? 0 : 0xFF)}) +
          "\"\r\n\r\n";
  text +=
      "[Host Extender "
      "Info]\r\n&H00000001={3832D640-CF90-11CF-8E43-00A0C911005A};VBE;&H00000000\r\n\r\n";
  text += "[Workspace]\r\n";
  for (const TestModule& module : project.modules) {
    text += module.name + "=0, 0, 0, 0, C\r\n";
  }
  return Bytes(text.begin(), text.end());
}

std::vector<unsigned char> ModuleStream(const TestModule& module) {
  Bytes bytes(module.cacheBytes);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    bytes[at] = static_cast<unsigned char>(at * 7 + 1);  // not a container: the offset matters
  }
  const auto source = module.storedSource
                          ? *module.storedSource
                          : CompressContainer(std::span(
                                reinterpret_cast<const unsigned char*>(module.source.data()),
                                module.source.size()));
  bytes.insert(bytes.end(), source.begin(), source.end());
  return bytes;
}

std::u16string ProjectPath(const TestProject& project, const std::u16string& path) {
  return project.storage.empty() ? path : project.storage + u"/" + path;
}

void AddVbaProject(CompoundFileWriter& writer, const TestProject& project) {
  if (project.projectStream) {
    writer.AddStream(ProjectPath(project, u"PROJECT"), ProjectText(project));
  }
  writer.AddStream(ProjectPath(project, u"VBA/_VBA_PROJECT"),
                   {0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  writer.AddStream(ProjectPath(project, u"VBA/dir"),
                   project.storedDir ? *project.storedDir : CompressContainer(DirRecords(project)));
  for (const TestModule& module : project.modules) {
    writer.AddStream(ProjectPath(project, u"VBA/" + EntryName(module)), ModuleStream(module));
  }
  for (const TestModule& module : project.unlistedStreams) {
    writer.AddStream(ProjectPath(project, u"VBA/" + EntryName(module)), ModuleStream(module));
  }
}

WrittenCompoundFile WriteVbaProject(const TestProject& project, unsigned majorVersion) {
  CompoundFileWriter writer(majorVersion);
  AddVbaProject(writer, project);
  return writer.Write();
}
