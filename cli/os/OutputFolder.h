// The folder --extract writes into: made by vbascan or found empty, and files created in it that
// never replace one already there. The one place vbascan writes a file.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace os {

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  virtual ~OutputFolder() = default;

  // Creates the file `name` (one name, no separator) in the folder and writes `bytes` into it;
  // false, with nothing written, when an entry of that name is there already. Safe to call from
  // several threads. Raises EInOutError for any other failure, after removing what it created.
  virtual bool CreateNew(const std::string& name, std::span<const unsigned char> bytes) = 0;
};

struct OpenedOutputFolder {
  std::unique_ptr<OutputFolder> folder;
  bool empty = true;  // false: the folder was there and holds entries; nothing may be written
};

// Opens the folder `path` for writing into, creating it (not its parents) when it is not there.
// Raises EInOutError when it can be neither created nor opened.
OpenedOutputFolder OpenOutputFolder(const std::string& path);

}  // namespace os
