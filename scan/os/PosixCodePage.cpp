// Code page conversion on POSIX: glibc's iconv, with the Windows code page number as its name.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "CodePage.h"

namespace os {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// iconv's name for a Windows code page: "CP1250" for most, their own names for the rest.
std::string IconvName(unsigned codePage) {
  switch (codePage) {
    case Utf16LeCodePage:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 65001:
      return "UTF-8";
    case 10000:
      return "MACINTOSH";
    default:
      break;
  }
  if (codePage >= 28591 && codePage <= 28599) {
    return "ISO-8859-" + std::to_string(codePage - 28590);
  }
  if (codePage == 28603 || codePage == 28605) {
    return "ISO-8859-" + std::to_string(codePage - 28590);
  }
  return "CP" + std::to_string(codePage);
}

class Converter {
 public:
  explicit Converter(const std::string& from) : handle_(::iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (Valid()) {
      ::iconv_close(handle_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  [[nodiscard]] bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  [[nodiscard]] iconv_t Handle() const { return handle_; }

 private:
  iconv_t handle_;
};

ConvertedText AsciiOnly(std::span<const unsigned char> bytes) {
  ConvertedText text;
  text.knownCodePage = false;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      text.utf8 += static_cast<char>(byte);
    } else {
      text.utf8 += ReplacementCharacter;
      text.replaced = true;
    }
  }
  return text;
}

}  // namespace

ConvertedText Utf8FromCodePage(std::span<const unsigned char> bytes, unsigned codePage) {
  Converter converter(IconvName(codePage));
  if (!converter.Valid()) {
    return AsciiOnly(bytes);
  }
  // A sequence iconv refuses is skipped by one code unit: two bytes in UTF-16, else one.
  const std::size_t unit = (codePage == Utf16LeCodePage || codePage == 1201) ? 2 : 1;
  ConvertedText text;
  std::array<char, 4096> buffer{};
  // iconv's interface takes a non-const input pointer; it only reads through it.
  char* input = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t inputLeft = bytes.size();
  while (true) {
    char* output = buffer.data();
    std::size_t outputLeft = buffer.size();
    const std::size_t result = ::iconv(converter.Handle(), inputLeft == 0 ? nullptr : &input,
                                       &inputLeft, &output, &outputLeft);
    text.utf8.append(buffer.data(), buffer.size() - outputLeft);
    if (result != static_cast<std::size_t>(-1)) {
      if (inputLeft == 0) {
        // Flush any shift state, then the text is whole.
        output = buffer.data();
        outputLeft = buffer.size();
        ::iconv(converter.Handle(), nullptr, nullptr, &output, &outputLeft);
        text.utf8.append(buffer.data(), buffer.size() - outputLeft);
        return text;
      }
      continue;
    }
    if (errno == E2BIG) {
      continue;
    }
    // EILSEQ: an invalid sequence; EINVAL: an incomplete one at the end.
    text.utf8 += ReplacementCharacter;
    text.replaced = true;
    const std::size_t skip = std::min(unit, inputLeft);
    input += skip;
    inputLeft -= skip;
    if (inputLeft == 0) {
      return text;
    }
  }
}

}  // namespace os
