// A module's source read into statements as VBA reads it: lines continued with " _" joined, a
// line split at its colons, comments (' and Rem) left out, strings kept apart from code.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vba {

enum class TokenKind { Word, String, Number, Symbol };

struct Token {
  TokenKind kind = TokenKind::Symbol;
  // A word without its type character (Chr$ is Chr) and without the brackets of [Name]; a string's
  // contents, a doubled quote read as one; a number or a symbol as written (":=" and "<>" are one).
  std::string text;
};

struct Statement {
  std::size_t line = 0;  // its first line, line 1 being the first after the head's Attribute lines
  std::string text;      // as written, continued lines joined with a space, without its comment
  std::vector<Token> tokens;
};

// Hands each statement of `source` to `visit`, in order; empty statements (blank lines,
// comments) are left out. One line's statements are held at a time, however long the source.
void ReadStatements(std::string_view source, const std::function<void(const Statement&)>& visit);

// The name in upper case, ASCII letters only, as VBA compares names.
std::string FoldedName(std::string_view name);
// Whether `name` is `upper` (in upper case) in any case; costs nothing for a name of another
// length, however long.
bool IsName(std::string_view name, std::string_view upper);

}  // namespace vba
