// Code page conversion on POSIX: glibc's iconv, under its name for the Windows code page.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "text/CodePage.h"

namespace text {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

class Converter {
 public:
  Converter(const char* to, std::string_view from)
      : handle_(::iconv_open(to, std::string(from).c_str())) {}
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

// iconv's interface takes a non-const input pointer; it only reads through it.
char* InputOf(std::span<const unsigned char> bytes) {
  return const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
}

// One character's bytes as UTF-32. A byte alone is converted from iconv's initial state, and the
// character it holds back to compose with the next (cp1258 and cp1255 do) is taken at once. A
// lead byte and the next belong to a double-byte code page, which keeps no state.
CharacterBytes Character(iconv_t handle, std::span<const unsigned char> bytes) {
  const bool alone = bytes.size() == 1;
  if (alone) {
    ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
  }
  char* input = InputOf(bytes);
  std::size_t inputLeft = bytes.size();
  std::array<char32_t, 8> buffer{};
  char* output = reinterpret_cast<char*>(buffer.data());
  std::size_t outputLeft = sizeof(buffer);
  CharacterBytes character;
  if (::iconv(handle, &input, &inputLeft, &output, &outputLeft) == static_cast<std::size_t>(-1)) {
    character.kind =
        errno == EINVAL ? CharacterBytes::Kind::Incomplete : CharacterBytes::Kind::Invalid;
    return character;
  }
  if (alone) {
    ::iconv(handle, nullptr, nullptr, &output, &outputLeft);
  }
  character.kind = CharacterBytes::Kind::Text;
  character.text.assign(buffer.data(), (sizeof(buffer) - outputLeft) / sizeof(char32_t));
  return character;
}

// Text in UTF-8 or UTF-16 converted whole; a code unit iconv refuses becomes U+FFFD.
ConvertedText Utf8FromUnicode(std::span<const unsigned char> bytes, const CodePageInfo& page,
                              iconv_t handle) {
  const std::size_t unit = page.form == CodePageForm::Utf8 ? 1 : 2;
  ConvertedText text;
  std::array<char, 4096> buffer{};
  char* input = InputOf(bytes);
  std::size_t inputLeft = bytes.size();
  while (true) {
    char* output = buffer.data();
    std::size_t outputLeft = buffer.size();
    const std::size_t result =
        ::iconv(handle, inputLeft == 0 ? nullptr : &input, &inputLeft, &output, &outputLeft);
    text.utf8.append(buffer.data(), buffer.size() - outputLeft);
    if (result != static_cast<std::size_t>(-1)) {
      if (inputLeft == 0) {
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

// Text of a double-byte code page converted whole, or none where iconv refuses some of it.
std::optional<std::string> WholeText(std::span<const unsigned char> bytes, std::string_view name) {
  Converter converter("UTF-8", name);
  if (!converter.Valid()) {
    return std::nullopt;
  }
  std::string utf8;
  std::array<char, 4096> buffer{};
  char* input = InputOf(bytes);
  std::size_t inputLeft = bytes.size();
  while (inputLeft > 0) {
    char* output = buffer.data();
    std::size_t outputLeft = buffer.size();
    const std::size_t result =
        ::iconv(converter.Handle(), &input, &inputLeft, &output, &outputLeft);
    utf8.append(buffer.data(), buffer.size() - outputLeft);
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      return std::nullopt;
    }
  }
  return utf8;
}

}  // namespace

ConvertedText Utf8FromCodePage(std::span<const unsigned char> bytes, unsigned codePage) {
  const CodePageInfo* page = FindCodePage(codePage);
  if (page == nullptr) {
    return AsciiOnly(bytes);
  }
  const bool unicode =
      page->form != CodePageForm::SingleByte && page->form != CodePageForm::DoubleByte;
  Converter converter(unicode ? "UTF-8" : "UTF-32LE", page->name);
  if (!converter.Valid()) {
    return AsciiOnly(bytes);
  }
  if (unicode) {
    return Utf8FromUnicode(bytes, *page, converter.Handle());
  }
  // A double-byte code page has no state between characters: text iconv takes whole, holding
  // nothing the walk replaces, is what the walk gives, only sooner.
  if (page->form == CodePageForm::DoubleByte) {
    if (auto whole = WholeText(bytes, page->name); whole && NothingToReplace(*whole)) {
      ConvertedText text;
      text.utf8 = std::move(*whole);
      return text;
    }
  }
  return Utf8FromCharacters(bytes, *page, [&converter](std::span<const unsigned char> character) {
    return Character(converter.Handle(), character);
  });
}

}  // namespace text
