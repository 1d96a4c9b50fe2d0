// The reader of drawings of the 2007 format (AC1021), whose pages may be Reed-Solomon coded with
// their codewords interleaved, so that a project's marker lies scattered in the file's bytes. It
// reads the file header, the page map and the section map, and the AcDb:VBAProject section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "scan/hidden/HiddenProject.h"
#include "scan/os/ByteSource.h"

// The system pages (page map, section map) this reader decodes at most: far more than the maps of
// any real drawing hold, and a bound on what a damaged map can make it allocate.
inline constexpr std::uint64_t SystemPageLimit2007 = std::uint64_t{8} << 20U;

// Whether `firstBytes` begin a drawing of the 2007 format: "AC1021" and the five zero bytes.
bool Recognises2007(std::span<const unsigned char> firstBytes);

// The project in the AcDb:VBAProject section of the 2007 drawing `file`. None when the section
// map names no such section, or names one that was read whole without the marker, or when the
// maps cannot be read and the header names no project section. A project whose section (or, by
// the header, whose maps) could not be read whole is given with its problems, and with the marker
// at the end of its bytes when they do not hold it: a project section that is named but cannot be
// seen is never "no project". Raises EInOutError where reading the file fails.
std::optional<HiddenProject> Find2007Project(os::ByteSource& file, std::uint64_t size,
                                             std::span<const unsigned char> firstBytes);

extern const HiddenFormat Drawing2007Format;
