// Reading a module's source into statements and their tokens.
#include "vba/findings/Statements.h"

#include "vba/AsciiCase.h"
#include "vba/SourceText.h"

namespace vba {
namespace {

// VBA holds a line of at most 1023 characters and continues it 24 times at most, so no line it
// runs holds as many tokens as this; what a longer one holds past them is not read, and what one
// line costs stays bounded however the source is made.
constexpr std::size_t MaxLineTokens = std::size_t{1} << 16U;

bool IsBlank(char letter) { return letter == ' ' || letter == '\t'; }

bool IsLetter(char letter) {
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z') ||
         static_cast<unsigned char>(letter) >= 0x80;  // letters of other scripts, in UTF-8
}

bool IsDigit(char letter) { return letter >= '0' && letter <= '9'; }

bool IsWordPart(char letter) { return IsLetter(letter) || IsDigit(letter) || letter == '_'; }

bool IsTypeCharacter(char letter) {
  return letter == '$' || letter == '%' || letter == '&' || letter == '!' || letter == '#' ||
         letter == '@';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsAttributeLine(std::string_view line) {
  line = Trimmed(line);
  constexpr std::string_view Attribute = "ATTRIBUTE";
  return line.size() > Attribute.size() &&
         FoldedName(line.substr(0, Attribute.size())) == Attribute &&
         IsBlank(line[Attribute.size()]);
}

// Whether the line goes on in the next: it ends with a blank and an underscore.
bool ContinuesOnNextLine(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) {
    line.remove_suffix(1);
  }
  return line.size() >= 2 && line.back() == '_' && IsBlank(line[line.size() - 2]);
}

// Splits one logical line into statements.
class LineReader {
 public:
  LineReader(std::string_view line, std::size_t number, std::vector<Statement>& into)
      : line_(line), number_(number), into_(into) {}

  void Read() {
    while (at_ < line_.size() && tokensInLine_ + tokens_.size() < MaxLineTokens) {
      const char letter = line_[at_];
      if (IsBlank(letter)) {
        ++at_;
      } else if (letter == '"') {
        String();
      } else if (letter == '\'') {
        break;  // a comment, to the end of the line and of every line it continues
      } else if (letter == ':' && (at_ + 1 >= line_.size() || line_[at_ + 1] != '=')) {
        End(at_);
        ++at_;
        start_ = at_;
      } else if (IsLetter(letter) || letter == '_' || letter == '[') {
        if (Word()) {
          break;  // Rem
        }
      } else if (IsDigit(letter) || (letter == '&' && at_ + 1 < line_.size() &&
                                     (line_[at_ + 1] == 'H' || line_[at_ + 1] == 'h' ||
                                      line_[at_ + 1] == 'O' || line_[at_ + 1] == 'o'))) {
        Number();
      } else {
        Symbol();
      }
    }
    End(at_);
  }

 private:
  std::string_view line_;
  std::size_t number_;
  std::vector<Statement>& into_;
  std::size_t at_ = 0;
  std::size_t start_ = 0;  // where the statement being read starts in line_
  std::vector<Token> tokens_;
  std::size_t tokensInLine_ = 0;  // in all of the line's statements

  void End(std::size_t end) {
    tokensInLine_ += tokens_.size();
    if (!tokens_.empty()) {
      into_.push_back(
          {number_, std::string(Trimmed(line_.substr(start_, end - start_))), std::move(tokens_)});
    }
    tokens_.clear();
  }

  void String() {
    std::string contents;
    ++at_;
    while (at_ < line_.size()) {
      if (line_[at_] == '"') {
        if (at_ + 1 < line_.size() && line_[at_ + 1] == '"') {
          contents += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      contents += line_[at_++];
    }
    tokens_.push_back({TokenKind::String, std::move(contents)});
  }

  // Reads a word; true when it is Rem at the start of a statement, which makes the rest a comment.
  bool Word() {
    std::string word;
    if (line_[at_] == '[') {
      const std::size_t close = line_.find(']', at_);
      const std::size_t end = close == std::string_view::npos ? line_.size() : close;
      word = line_.substr(at_ + 1, end - at_ - 1);
      at_ = close == std::string_view::npos ? end : end + 1;
    } else {
      const std::size_t first = at_;
      while (at_ < line_.size() && IsWordPart(line_[at_])) {
        ++at_;
      }
      word = line_.substr(first, at_ - first);
      if (at_ < line_.size() && IsTypeCharacter(line_[at_])) {
        ++at_;
      }
    }
    if (tokens_.empty() && IsName(word, "REM")) {
      return true;
    }
    tokens_.push_back({TokenKind::Word, std::move(word)});
    return false;
  }

  void Number() {
    const std::size_t first = at_;
    ++at_;
    while (at_ < line_.size() && (IsWordPart(line_[at_]) || line_[at_] == '.')) {
      ++at_;
    }
    tokens_.push_back({TokenKind::Number, std::string(line_.substr(first, at_ - first))});
  }

  void Symbol() {
    std::size_t length = 1;
    const std::string_view pair = line_.substr(at_, 2);
    if (pair == ":=" || pair == "<>" || pair == "<=" || pair == ">=") {
      length = 2;
    }
    tokens_.push_back({TokenKind::Symbol, std::string(line_.substr(at_, length))});
    at_ += length;
  }
};

}  // namespace

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& letter : folded) {
    letter = AsciiUpper(letter);
  }
  return folded;
}

bool IsName(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) {
    return false;
  }
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (AsciiUpper(name[at]) != upper[at]) {
      return false;
    }
  }
  return true;
}

void ReadStatements(std::string_view source, const std::function<void(const Statement&)>& visit) {
  const auto lines = SourceLines(source);
  std::size_t first = 0;
  while (first < lines.size() && IsAttributeLine(lines[first])) {
    ++first;
  }
  std::vector<Statement> statements;
  for (std::size_t at = first; at < lines.size(); ++at) {
    statements.clear();
    const std::size_t number = at - first + 1;
    std::string joined(lines[at]);
    while (ContinuesOnNextLine(lines[at]) && at + 1 < lines.size()) {
      joined.erase(joined.find_last_of('_'));
      joined += ' ';
      joined += lines[++at];
    }
    LineReader(joined, number, statements).Read();
    for (const Statement& statement : statements) {
      visit(statement);
    }
  }
}

}  // namespace vba
