// The readers of formats that hide the marker, and the choice among them.
#include "scan/hidden/HiddenProject.h"

#include <array>

#include "scan/dwg/Drawing2007.h"
#include "scan/dwg/Shifted2000.h"
#include "scan/dxf/DxfProject.h"
#include "scan/office/CompoundFormat.h"
#include "scan/office/ZipFormat.h"

std::span<const HiddenFormat> HiddenFormats() {
  static const std::array formats{
      Shifted2000Format, Drawing2007Format, DxfFormat, ZipFormat, OfficeCompoundFormat,
  };
  return formats;
}

std::optional<HiddenProject> FindHiddenProject(os::ByteSource& file, std::uint64_t size,
                                               std::span<const unsigned char> firstBytes) {
  for (const HiddenFormat& format : HiddenFormats()) {
    if (format.recognises(firstBytes)) {
      return format.find(file, size, firstBytes);
    }
  }
  return std::nullopt;
}
