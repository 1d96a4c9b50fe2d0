// The lines of a list on POSIX systems: any bytes are a name, a CR at a line's end included.
#include "cli/os/ListedNames.h"

namespace os {

const bool ListsAreWindowsText = false;

void CheckListedLine(std::string_view /*line*/, std::uint64_t /*lineNumber*/) {}

}  // namespace os
