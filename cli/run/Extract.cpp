// Writing the projects found, and their modules' sources, into the folder of --extract.
#include "cli/run/Extract.h"

#include <array>
#include <new>
#include <stdexcept>
#include <utility>

#include "scan/EInOutError.h"
#include "scan/os/SystemCodes.h"

namespace {

// The longest a scanned file's or a module's name may be in a name written: with the numbers and
// extensions, a name stays well within the 255 bytes or units file systems allow.
constexpr std::size_t LongestFileName = 120;
constexpr std::size_t LongestModuleName = 80;
// Names taken already get numbers up to this one before the writing gives up.
constexpr int MostNumbers = 1000;

bool IsRefused(unsigned char letter) {
  constexpr std::string_view Refused = "<>:\"/\\|?*";
  return letter < 0x20 || letter == 0x7F ||
         Refused.find(static_cast<char>(letter)) != std::string_view::npos;
}

bool IsDeviceName(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') {
    stem.pop_back();
  }
  for (char& letter : stem) {
    if (letter >= 'a' && letter <= 'z') {
      letter = static_cast<char>(letter - 'a' + 'A');
    }
  }
  constexpr std::array<std::string_view, 4> Devices = {"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : Devices) {
    if (stem == device) {
      return true;
    }
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

std::string ModuleExtension(vba::ModuleKind kind) {
  switch (kind) {
    case vba::ModuleKind::Standard:
      return ".bas";
    case vba::ModuleKind::Form:
      return ".frm";
    default:
      return ".cls";
  }
}

// The last name of the path: the scanned file's own name.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator =
      path.find_last_of(os::BackslashSeparatesNames ? std::string_view("/\\") : "/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

std::string SafeFileName(std::string_view name, std::size_t longest) {
  std::string safe;
  for (const char letter : name) {
    safe += IsRefused(static_cast<unsigned char>(letter)) ? '_' : letter;
  }
  if (safe.size() > longest) {
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0U) == 0x80U) {
      --cut;  // not inside a character
    }
    safe.resize(cut);
  }
  for (std::size_t at = 0; at < safe.size() && safe[at] == '.'; ++at) {
    safe[at] = '_';
  }
  for (std::size_t at = safe.size(); at > 0 && (safe[at - 1] == '.' || safe[at - 1] == ' '); --at) {
    safe[at - 1] = '_';
  }
  if (safe.empty() || IsDeviceName(safe)) {
    std::string prefixed(1, '_');
    prefixed.append(safe);
    return prefixed;
  }
  return safe;
}

Extractor::Extractor(std::string shownFolder, std::unique_ptr<os::OutputFolder> folder,
                     bool withSource)
    : shownFolder_(std::move(shownFolder)), folder_(std::move(folder)), withSource_(withSource) {}

std::string Extractor::Shown(const std::string& name) const {
  const char separator = os::BackslashSeparatesNames ? '\\' : '/';
  const bool ended =
      !shownFolder_.empty() && (shownFolder_.back() == '/' || shownFolder_.back() == separator);
  return shownFolder_ + (ended ? "" : std::string(1, separator)) + name;
}

std::string Extractor::CreateUnique(const std::string& stem, const std::string& extension,
                                    std::span<const unsigned char> bytes) const {
  for (int number = 1; number <= MostNumbers; ++number) {
    std::string name = stem;
    if (number > 1) {
      name += '-';
      name += std::to_string(number);
    }
    name += extension;
    try {
      if (folder_->CreateNew(name, bytes)) {
        return name;
      }
    } catch (const EInOutError& error) {
      throw std::runtime_error(Shown(name) + ": " + DisplayedMessage(error.what()));
    }
  }
  throw std::runtime_error(Shown(stem + extension) + " and " + std::to_string(MostNumbers - 1) +
                           " numbered names are taken");
}

Extraction Extractor::Extract(const std::string& scannedPath, vba::ProjectBytes& bytes,
                              const vba::FoundProject& found) const {
  Extraction extraction;
  const std::string fileName =
      scannedPath == "-" ? std::string("stdin") : std::string(FileNameOf(scannedPath));
  std::string stem = SafeFileName(fileName, LongestFileName) + ".1";
  try {
    const std::string written = CreateUnique(stem, ".dvb", vba::CompoundFileBytes(bytes, found));
    extraction.files.push_back(Shown(written));
    stem = written.substr(0, written.size() - 4);
    if (!withSource_) {
      return extraction;
    }
    for (const vba::Module& module : found.project.modules) {
      const std::string name =
          CreateUnique(stem + "." + SafeFileName(module.name, LongestModuleName),
                       ModuleExtension(module.kind), Bytes(module.source));
      extraction.files.push_back(Shown(name));
    }
  } catch (const EInOutError& error) {
    extraction.problem = DisplayedMessage(error.what());
  } catch (const std::bad_alloc&) {
    extraction.problem = DisplayedMessage(EInOutError(os::OutOfMemoryCode()).what());
  } catch (const std::runtime_error& error) {
    extraction.problem = error.what();
  }
  return extraction;
}

std::unique_ptr<Extractor> OpenExtractor(const std::string& folder, bool withSource) {
  os::OpenedOutputFolder opened;
  try {
    opened = os::OpenOutputFolder(folder);
  } catch (const EInOutError& error) {
    throw std::runtime_error("--extract: " + folder + ": " + DisplayedMessage(error.what()));
  }
  if (!opened.empty) {
    throw std::runtime_error("--extract: " + folder +
                             ": the folder is not empty (give an empty folder, or one to create)");
  }
  return std::make_unique<Extractor>(folder, std::move(opened.folder), withSource);
}
