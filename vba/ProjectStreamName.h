// The name of the stream that holds a VBA project's compiled state, "_VBA_PROJECT", made at run
// time: as a UTF-16 constant it would hold the marker a scan looks for, and a scan of the programs
// themselves would report macros.
#pragma once

#include <string_view>

namespace vba {

// Made from one-byte letters on the first call (from any thread) and kept for the run.
std::u16string_view ProjectStreamName();

}  // namespace vba
