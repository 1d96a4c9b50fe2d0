// The scan done the plainest way, one byte at a time, to check the fast one against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The offset of the first complete marker's first byte, if any.
std::optional<std::uint64_t> ReferenceMarkerOffset(std::span<const unsigned char> bytes);
