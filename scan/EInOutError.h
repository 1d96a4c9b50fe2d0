// The failure of a file operation: an error code and the message chosen by that code.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The codes that carry a message of their own; any other code reads "I/O error <code>".
enum InOutErrorCode : int {
  FileNotFound = 2,
  InvalidFilename = 3,
  TooManyOpenFiles = 4,
  FileAccessDenied = 5,
  ReadBeyondEndOfFile = 100,
  DiskFull = 101,
  InvalidNumericInput = 106,
  // A drawing whose data is encrypted, where the marker cannot be seen (Windows' own number for an
  // encrypted file).
  FileEncrypted = 6002,
  // A container (an Office zip file, a stream of one) whose content is larger than the scan looks
  // into, where the marker may be hidden.
  FileTooLarge = 223,
  // A container whose content cannot be read where the marker may be hidden (Windows' own number
  // for a corrupt file).
  FileCorrupt = 1392,
};

class EInOutError : public std::runtime_error {
 public:
  // The message follows from the code alone; it never names the file.
  explicit EInOutError(int errorCode);

  [[nodiscard]] int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

// The message as a person is shown it: a full stop is appended when the last byte of the message
// is above "." (a letter, a digit, or any byte of a non-ASCII character), so "File not found"
// reads "File not found." and "I/O error 32" reads "I/O error 32.".
std::string DisplayedMessage(std::string_view message);
