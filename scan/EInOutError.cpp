// Messages of the file errors, and the rule by which they are shown.
#include "EInOutError.h"

namespace {

std::string MessageFor(int errorCode) {
  switch (errorCode) {
    case FileNotFound:
      return "File not found";
    case InvalidFilename:
      return "Invalid filename";
    case TooManyOpenFiles:
      return "Too many open files";
    case FileAccessDenied:
      return "File access denied";
    case ReadBeyondEndOfFile:
      return "Read beyond end of file";
    case DiskFull:
      return "Disk full";
    case InvalidNumericInput:
      return "Invalid numeric input";
    case FileEncrypted:
      return "File is encrypted";
    case FileTooLarge:
      return "File is too large to look into";
    case FileCorrupt:
      return "File is corrupt";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

}  // namespace

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(MessageFor(errorCode)), errorCode_(errorCode) {}

std::string DisplayedMessage(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() &&
      static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.')) {
    shown += '.';
  }
  return shown;
}
