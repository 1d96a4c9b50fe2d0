// Parsing the dir stream's records.
#include "DirStream.h"

#include "ByteReader.h"
#include "EFormatError.h"

namespace vba {
namespace {

// Record ids the reader uses. Every record is an id, a 32-bit size and that many bytes, except
// PROJECTVERSION, whose size field says 4 and which holds 6 bytes after it.
enum RecordId : std::uint16_t {
  ProjectSysKind = 0x0001,
  ProjectCodePage = 0x0003,
  ProjectName = 0x0004,
  ProjectVersion = 0x0009,
  ProjectModules = 0x000F,
  Terminator = 0x0010,
  ModuleName = 0x0019,
  ModuleStreamName = 0x001A,
  ModuleProcedural = 0x0021,
  ModuleNonProcedural = 0x0022,
  ModuleReadOnly = 0x0025,
  ModulePrivate = 0x0028,
  ModuleTerminator = 0x002B,
  ModuleOffset = 0x0031,
  ModuleStreamNameUnicode = 0x0032,
  ModuleNameUnicode = 0x0047,
};

// Shifts of 12, 8, 4 and 0 take the four hex digits from the highest down, so leading zeros stay:
// id 0x0019 gives "0x0019".
std::string Hex(std::uint16_t id) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) {
    text += Digits[(id >> shift) & 0xF];
  }
  return text;
}

// The payload must be exactly `width` bytes, so a short or long record raises instead of being
// read in part. Any width other than 2 is read as 32 bits, so callers pass 2 or 4.
std::uint32_t Number(std::span<const unsigned char> payload, std::size_t width, std::uint16_t id) {
  if (payload.size() != width) {
    throw EFormatError("dir stream record " + Hex(id) + " holds " + std::to_string(payload.size()) +
                       " bytes, not " + std::to_string(width));
  }
  ByteReader reader(payload, "record");
  return width == 2 ? reader.U16() : reader.U32();
}

}  // namespace

DirInfo ParseDirStream(std::span<const unsigned char> stream, std::size_t maxModules) {
  DirInfo info;
  ByteReader reader(stream, "dir stream");
  // Holds a value from a ModuleName record to its ModuleTerminator, and so decides which of the
  // two switches below interprets a record.
  std::optional<DirModule> module;
  try {
    while (true) {
      if (reader.AtEnd()) {
        throw EFormatError("dir stream ends at byte " + std::to_string(reader.Position()) +
                           " without its terminator");
      }
      const std::size_t at = reader.Position();
      const std::uint16_t id = reader.U16();
      const std::uint32_t size = reader.U32();
      // Handled before `size` is used: trusting its 4 would leave the reader 2 bytes short of the
      // next record, and every later id and size would be read out of step.
      if (id == ProjectVersion) {
        reader.Skip(6);
        continue;
      }
      if (size > reader.Remaining()) {
        throw EFormatError("dir stream record " + Hex(id) + " at byte " + std::to_string(at) +
                           " declares " + std::to_string(size) + " bytes; " +
                           std::to_string(reader.Remaining()) + " are left");
      }
      const auto payload = reader.Bytes(size);
      // Ends the loop only after its own payload has been consumed; whatever follows it in the
      // stream is not looked at.
      if (id == Terminator) {
        break;
      }
      if (id == ModuleName) {
        if (module) {
          throw EFormatError("dir stream record " + Hex(id) + " at byte " + std::to_string(at) +
                             " begins a module before the one before it ends");
        }
        // Tested when a further module begins, so exactly `maxModules` modules are no fault: with
        // a limit of 2, the third ModuleName record raises.
        if (info.modules.size() == maxModules) {
          throw EFormatError("dir stream lists more than " + std::to_string(maxModules) +
                                 " modules; the rest are not read",
                             ProblemKind::LimitReached);
        }
        module.emplace();
        module->name.assign(payload.begin(), payload.end());
        continue;
      }
      if (!module) {
        switch (id) {
          case ProjectSysKind:
            info.sysKind = Number(payload, 4, id);
            break;
          case ProjectCodePage:
            // The cast loses nothing, since a width of 2 keeps the value within 16 bits.
            info.codePage = static_cast<std::uint16_t>(Number(payload, 2, id));
            break;
          case ProjectName:
            info.projectName.assign(payload.begin(), payload.end());
            break;
          case ProjectModules:
            info.declaredModules = static_cast<std::uint16_t>(Number(payload, 2, id));
            break;
          default:
            break;  // references, constants, help files, cookies
        }
        continue;
      }
      switch (id) {
        case ModuleNameUnicode:
          module->unicodeName = Bytes(payload.begin(), payload.end());
          break;
        case ModuleStreamName:
          module->streamName.assign(payload.begin(), payload.end());
          break;
        case ModuleStreamNameUnicode:
          module->unicodeStreamName = Bytes(payload.begin(), payload.end());
          break;
        case ModuleOffset:
          module->sourceOffset = Number(payload, 4, id);
          break;
        case ModuleProcedural:
          module->procedural = true;
          break;
        case ModuleNonProcedural:
          module->procedural = false;
          break;
        // The record's presence sets the flag; its payload is not examined. The same holds for the
        // other flag records here.
        case ModuleReadOnly:
          module->readOnly = true;
          break;
        case ModulePrivate:
          module->isPrivate = true;
          break;
        case ModuleTerminator:
          info.modules.push_back(std::move(*module));
          // Moving from the value leaves the optional engaged, so without the reset the next
          // ModuleName would be refused as starting inside an open module.
          module.reset();
          break;
        default:
          break;  // doc string, help context, cookie
      }
    }
    if (module) {
      throw EFormatError("dir stream ends inside the records of a module");
    }
    // Reached only after the terminator, so an earlier fault is not replaced by a count mismatch.
    // A stream that announces no count passes.
    if (info.declaredModules && *info.declaredModules != info.modules.size()) {
      throw EFormatError("dir stream announces " + std::to_string(*info.declaredModules) +
                         " modules and holds " + std::to_string(info.modules.size()));
    }
  } catch (const EFormatError& error) {
    // `info` is declared outside the try block, so the project fields and the finished modules
    // survive the fault; a module still open is dropped, as it is added only at its
    // ModuleTerminator.
    info.problem = error.what();
    info.limitReached = error.Kind() == ProblemKind::LimitReached;
  }
  return info;
}

}  // namespace vba
