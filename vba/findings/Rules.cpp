// The rules of each kind of finding, read over a statement's tokens: words of code, and the
// contents of its strings where a string names a program, a file or a place.
#include "vba/findings/Rules.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>

namespace vba {
namespace {

// In a statement, this many calls of Chr or ChrW (or more) spell a text out letter by letter.
constexpr std::size_t LongChrChain = 8;
// A string of this many Base64 or hex characters (or more) holds data, not text.
constexpr std::size_t LongEncodedString = 64;

using Tokens = std::vector<Token>;

bool IsWord(const Tokens& tokens, std::size_t at) {
  return at < tokens.size() && tokens[at].kind == TokenKind::Word;
}

bool IsSymbol(const Tokens& tokens, std::size_t at, std::string_view symbol) {
  return at < tokens.size() && tokens[at].kind == TokenKind::Symbol && tokens[at].text == symbol;
}

bool WordIs(const Tokens& tokens, std::size_t at, std::string_view folded) {
  return IsWord(tokens, at) && IsName(tokens[at].text, folded);
}

// The word at `at` follows a dot: a member of what stands before it.
bool IsMember(const Tokens& tokens, std::size_t at) {
  return at > 0 && IsSymbol(tokens, at - 1, ".");
}

// The word before the dot of the member at `at`, folded; empty when there is none.
std::string Receiver(const Tokens& tokens, std::size_t at) {
  return at >= 2 && IsMember(tokens, at) && IsWord(tokens, at - 2) ? FoldedName(tokens[at - 2].text)
                                                                   : std::string{};
}

// The string argument of the CreateObject or GetObject at `at`, written with or without
// parentheses; none when its first argument is not a string.
const Token* ProgIdAt(const Tokens& tokens, std::size_t at) {
  std::size_t next = at + 1;
  if (IsSymbol(tokens, next, "(")) {
    ++next;
  }
  return next < tokens.size() && tokens[next].kind == TokenKind::String ? &tokens[next] : nullptr;
}

// The folded program identifier of the CreateObject or GetObject at `at`; empty when none.
std::string NextString(const Tokens& tokens, std::size_t at) {
  const Token* progId = ProgIdAt(tokens, at);
  return progId != nullptr ? FoldedName(progId->text) : std::string{};
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The index of the statement's first word past its modifiers (Public, Private, ...).
std::size_t FirstWordPastModifiers(const Tokens& tokens) {
  std::size_t at = 0;
  while (WordIs(tokens, at, "PUBLIC") || WordIs(tokens, at, "PRIVATE") ||
         WordIs(tokens, at, "FRIEND") || WordIs(tokens, at, "STATIC") ||
         WordIs(tokens, at, "GLOBAL")) {
    ++at;
  }
  return at;
}

enum class ObjectKind { None, Shell, FileSystem, Stream, Http, Projects };

// What a program identifier (folded) creates.
ObjectKind ProgIdKind(std::string_view progId) {
  if (StartsWith(progId, "WSCRIPT.SHELL") || StartsWith(progId, "SHELL.APPLICATION")) {
    return ObjectKind::Shell;
  }
  if (StartsWith(progId, "SCRIPTING.FILESYSTEMOBJECT")) {
    return ObjectKind::FileSystem;
  }
  if (StartsWith(progId, "ADODB.STREAM")) {
    return ObjectKind::Stream;
  }
  if (Contains(progId, "XMLHTTP") || Contains(progId, "WINHTTPREQUEST")) {
    return ObjectKind::Http;
  }
  return ObjectKind::None;
}

// What `New TYPE` creates: the type's last name (FileSystemObject of Scripting.FileSystemObject).
ObjectKind NewKind(std::string_view type) {
  if (type == "FILESYSTEMOBJECT") {
    return ObjectKind::FileSystem;
  }
  if (type == "STREAM") {
    return ObjectKind::Stream;
  }
  if (Contains(type, "XMLHTTP") || type == "WINHTTPREQUEST") {
    return ObjectKind::Http;
  }
  if (type == "WSHSHELL" || type == "IWSHSHELL") {
    return ObjectKind::Shell;
  }
  return ObjectKind::None;
}

// What a string names that loads code in AutoCAD: its startup files, compiled AutoLISP, (load.
std::optional<std::string> LoadedCodeName(std::string_view folded) {
  if (Contains(folded, "(LOAD")) {
    return "(load";
  }
  if (Contains(folded, "ACAD.DVB")) {
    return "acad.dvb";
  }
  // acad.lsp, acaddoc.lsp, acad2018.lsp, acad.mnl, acad2018doc.mnl: "ACAD", a name, an extension.
  // A name found in the run of letters and digits that follows an "ACAD" ends where the run
  // ends, as any "ACAD" later in the run would: the search goes on after it.
  for (std::size_t at = folded.find("ACAD"), end = 0; at != std::string_view::npos;
       at = folded.find("ACAD", end)) {
    end = at + 4;
    while (end < folded.size() && (std::isalnum(static_cast<unsigned char>(folded[end])) != 0)) {
      ++end;
    }
    const std::string_view extension = folded.substr(end, 4);
    if (extension == ".LSP" || extension == ".MNL") {
      std::string name(folded.substr(at, end + 4 - at));
      std::ranges::transform(name, name.begin(),
                             [](char letter) { return static_cast<char>(std::tolower(letter)); });
      return name;
    }
  }
  for (const std::string_view extension : {".FAS", ".VLX"}) {
    for (std::size_t at = folded.find(extension); at != std::string_view::npos;
         at = folded.find(extension, at + 1)) {
      const std::size_t end = at + extension.size();
      if (end == folded.size() || std::isalnum(static_cast<unsigned char>(folded[end])) == 0) {
        return extension == ".FAS" ? ".fas" : ".vlx";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> Url(const std::string& text) {
  const std::string folded = FoldedName(text);
  for (const std::string_view scheme : {"HTTP://", "HTTPS://", "FTP://"}) {
    if (const std::size_t at = folded.find(scheme); at != std::string::npos) {
      const std::size_t end = text.find_first_of(" \t\"'", at);
      return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
  }
  return std::nullopt;
}

bool IsHexDigit(char letter) { return std::isxdigit(static_cast<unsigned char>(letter)) != 0; }

bool IsBase64Letter(char letter) {
  return std::isalnum(static_cast<unsigned char>(letter)) != 0 || letter == '+' || letter == '/';
}

// "hex" or "Base64" for a long string of data; none for text.
std::optional<std::string> EncodedData(std::string_view text) {
  if (text.size() < LongEncodedString) {
    return std::nullopt;
  }
  if (std::ranges::all_of(text, IsHexDigit)) {
    return "a hex string";
  }
  std::string_view body = text;
  while (!body.empty() && body.back() == '=') {
    body.remove_suffix(1);
  }
  const bool lower = std::ranges::any_of(body, [](char c) { return c >= 'a' && c <= 'z'; });
  const bool upper = std::ranges::any_of(body, [](char c) { return c >= 'A' && c <= 'Z'; });
  if (text.size() - body.size() <= 2 && lower && upper &&
      std::ranges::all_of(body, IsBase64Letter)) {
    return "a Base64 string";
  }
  return std::nullopt;
}

// The findings of one statement, at most one of each kind: the first thing found of it.
class StatementRules {
 public:
  StatementRules(const Statement& statement, const RuleContext& context,
                 std::map<std::string, int>& objects)
      : statement_(statement), tokens_(statement.tokens), context_(context), objects_(objects) {}

  std::vector<std::pair<FindingKind, std::string>> Apply() {
    DeclaredName declared;
    if (ReadDeclare(statement_, declared)) {
      Found(FindingKind::CallsSystem, declared.entry + " in " + declared.library);
      FindingKind kind{};
      if (DeclaredKind(declared.entry, kind)) {
        Found(kind, declared.entry);
      }
      return found_;
    }
    Statements();
    std::size_t chrCalls = 0;
    for (std::size_t at = 0; at < tokens_.size(); ++at) {
      if (tokens_[at].kind == TokenKind::String) {
        Strings(tokens_[at].text);
      } else if (IsWord(tokens_, at)) {
        const std::string word = FoldedName(tokens_[at].text);
        if ((word == "CHR" || word == "CHRW" || word == "CHRB") && !IsMember(tokens_, at)) {
          ++chrCalls;
        }
        Word(at, word);
      }
    }
    if (chrCalls >= LongChrChain) {
      Found(FindingKind::HidesText, std::to_string(chrCalls) + " calls of Chr");
    }
    Remember();
    return found_;
  }

 private:
  const Statement& statement_;
  const Tokens& tokens_;
  const RuleContext& context_;
  std::map<std::string, int>& objects_;
  std::vector<std::pair<FindingKind, std::string>> found_;

  void Found(FindingKind kind, std::string what) {
    if (std::ranges::none_of(found_, [kind](const auto& seen) { return seen.first == kind; })) {
      found_.emplace_back(kind, std::move(what));
    }
  }

  // Statements known by their first word: Open ... For Output, Kill, Name ... As, ...
  void Statements() {
    std::size_t first = 0;
    if (WordIs(tokens_, 0, "CALL")) {
      first = 1;
    }
    if (!IsWord(tokens_, first) || IsSymbol(tokens_, first + 1, "=") ||
        IsSymbol(tokens_, first + 1, ".")) {
      return;  // an assignment to a variable of that name, or a member of one
    }
    const std::string word = FoldedName(tokens_[first].text);
    if (word == "OPEN") {
      for (std::size_t at = first + 1; at + 1 < tokens_.size(); ++at) {
        if (WordIs(tokens_, at, "FOR")) {
          const std::string mode = IsWord(tokens_, at + 1) ? FoldedName(tokens_[at + 1].text) : "";
          if (mode == "OUTPUT" || mode == "APPEND" || mode == "BINARY") {
            Found(FindingKind::WritesFiles, "Open For " + tokens_[at + 1].text);
          }
          break;
        }
      }
    } else if (word == "KILL" || word == "FILECOPY" || word == "MKDIR" || word == "RMDIR") {
      Found(FindingKind::WritesFiles, tokens_[first].text);
    } else if (word == "NAME") {
      const bool renames =
          std::ranges::any_of(tokens_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                              tokens_.end(), [](const Token& token) {
                                return token.kind == TokenKind::Word && IsName(token.text, "AS");
                              });
      if (renames) {
        Found(FindingKind::WritesFiles, "Name As");
      }
    }
  }

  void Strings(const std::string& text) {
    const std::string folded = FoldedName(text);
    if (auto name = LoadedCodeName(folded)) {
      Found(FindingKind::LoadsCode, *name);
    }
    if (auto url = Url(text)) {
      Found(FindingKind::ReachesNetwork, *url);
    }
    if (auto data = EncodedData(text)) {
      Found(FindingKind::HidesText, *data);
    }
  }

  // Whether the word at `at` is the name of a variable being declared, or a procedure's.
  [[nodiscard]] bool IsDeclaredName(std::size_t at) const {
    if (WordIs(tokens_, at + 1, "AS")) {
      return true;
    }
    if (at == 0) {
      return false;
    }
    for (const std::string_view keyword : {"DIM", "PRIVATE", "PUBLIC", "STATIC", "GLOBAL", "CONST",
                                           "SUB", "FUNCTION", "REDIM", "SET", "GET", "LET"}) {
      if (WordIs(tokens_, at - 1, keyword)) {
        return true;
      }
    }
    return false;
  }

  void Word(std::size_t at, const std::string& word) {
    const bool member = IsMember(tokens_, at);
    const std::string receiver = Receiver(tokens_, at);
    // A call of VBA's own function, which may be written VBA.Shell.
    const bool function =
        (!member || receiver == "VBA" || receiver == "INTERACTION" || receiver == "STRINGS") &&
        !IsSymbol(tokens_, at + 1, ".") && !IsDeclaredName(at) &&
        !(at == 0 && IsSymbol(tokens_, 1, "="));
    if (word == "SHELL" && function) {
      Found(FindingKind::RunsPrograms, tokens_[at].text);
    }
    if (word == "STRREVERSE" && function) {
      Found(FindingKind::HidesText, tokens_[at].text);
    }
    if ((word == "CREATEOBJECT" || word == "GETOBJECT") && !IsDeclaredName(at)) {
      const std::string progId = NextString(tokens_, at);
      switch (ProgIdKind(progId)) {
        case ObjectKind::Shell:
          Found(FindingKind::RunsPrograms, ProgIdText(at));
          break;
        case ObjectKind::Http:
          Found(FindingKind::ReachesNetwork, ProgIdText(at));
          break;
        default:
          break;
      }
    }
    if (word == "NEW" && IsWord(tokens_, at + 1)) {
      std::size_t last = at + 1;
      while (IsSymbol(tokens_, last + 1, ".") && IsWord(tokens_, last + 2)) {
        last += 2;
      }
      if (NewKind(FoldedName(tokens_[last].text)) == ObjectKind::Http) {
        Found(FindingKind::ReachesNetwork, tokens_[last].text);
      }
    }
    if (!member && !IsDeclaredName(at)) {
      FindingKind kind{};
      if (DeclaredKind(word, kind)) {
        Found(kind, tokens_[at].text);
      } else if (const auto entry = context_.declared.find(word);
                 entry != context_.declared.end()) {
        Found(entry->second, tokens_[at].text);
      }
    }
    Loads(at, word);
    Projects(at, word, member, receiver);
    if (member) {
      Members(at, word, receiver);
    }
  }

  // The program identifier of the CreateObject or GetObject at `at`, as written.
  [[nodiscard]] std::string ProgIdText(std::size_t at) const {
    const Token* progId = ProgIdAt(tokens_, at);
    return progId != nullptr ? progId->text : tokens_[at].text;
  }

  void Loads(std::size_t at, const std::string& word) {
    if ((word == "SENDCOMMAND" || word == "LOADDVB" || word == "RUNMACRO" || word == "LOADARX" ||
         word == "EVAL") &&
        !IsDeclaredName(at)) {
      Found(FindingKind::LoadsCode, tokens_[at].text);
    }
  }

  void Projects(std::size_t at, const std::string& word, bool member, const std::string& receiver) {
    if ((word == "VBPROJECT" || word == "VBCOMPONENTS" || word == "CODEMODULE" ||
         word == "VBPROJECTS") &&
        !IsDeclaredName(at)) {
      Found(FindingKind::ChangesProjects, tokens_[at].text);
    }
    if (word == "VBE" && member && receiver == "APPLICATION") {
      Found(FindingKind::ChangesProjects, "Application.VBE");
    }
    if (member && (word == "INSERTLINES" || word == "ADDFROMFILE" || word == "ADDFROMSTRING" ||
                   word == "DELETELINES" || word == "REPLACELINE")) {
      Found(FindingKind::ChangesProjects, tokens_[at].text);
    }
    if (member && word == "IMPORT" &&
        (receiver == "VBCOMPONENTS" || ObjectOf(receiver) == ObjectKind::Projects)) {
      Found(FindingKind::ChangesProjects, tokens_[at].text);
    }
  }

  [[nodiscard]] ObjectKind ObjectOf(const std::string& name) const {
    const auto object = objects_.find(name);
    return object == objects_.end() ? ObjectKind::None : static_cast<ObjectKind>(object->second);
  }

  // A member called on an object: a shell's Run, a file system's writing methods, SaveAs, ...
  void Members(std::size_t at, const std::string& word, const std::string& receiver) {
    const ObjectKind object = ObjectOf(receiver);
    if (word == "SHELLEXECUTE" ||
        ((word == "RUN" || word == "EXEC") && object == ObjectKind::Shell)) {
      Found(FindingKind::RunsPrograms, tokens_[at].text);
    }
    if (word == "SAVEAS" || word == "SAVETOFILE" || word == "CREATETEXTFILE" ||
        word == "COPYFILE" || word == "MOVEFILE" || word == "DELETEFILE" || word == "COPYFOLDER" ||
        word == "MOVEFOLDER" || word == "DELETEFOLDER" || word == "CREATEFOLDER") {
      Found(FindingKind::WritesFiles, tokens_[at].text);
    }
    if (word == "OPENTEXTFILE" && OpensForWriting(at)) {
      Found(FindingKind::WritesFiles, tokens_[at].text);
    }
  }

  // Whether OpenTextFile's arguments after the file name ask for writing or appending (2, 8).
  [[nodiscard]] bool OpensForWriting(std::size_t at) const {
    // Its arguments, as far as a few tokens reach: a statement of many calls costs no more.
    constexpr std::size_t ArgumentTokens = 16;
    for (std::size_t next = at + 1; next < tokens_.size() && next <= at + ArgumentTokens; ++next) {
      const Token& token = tokens_[next];
      if ((token.kind == TokenKind::Number && (token.text == "2" || token.text == "8")) ||
          (token.kind == TokenKind::Word &&
           (IsName(token.text, "FORWRITING") || IsName(token.text, "FORAPPENDING")))) {
        return true;
      }
    }
    return false;
  }

  // What an assignment puts in an object variable: Set X = CreateObject("WScript.Shell"),
  // Dim X As New FileSystemObject, Set X = Application.VBE.ActiveVBProject.
  void Remember() {
    const bool declares = WordIs(tokens_, 0, "SET") || WordIs(tokens_, 0, "DIM") ||
                          WordIs(tokens_, 0, "PRIVATE") || WordIs(tokens_, 0, "PUBLIC") ||
                          WordIs(tokens_, 0, "STATIC");
    const std::size_t name = declares ? 1 : 0;
    if (!IsWord(tokens_, name)) {
      return;
    }
    ObjectKind kind = ObjectKind::None;
    for (std::size_t at = name + 1; at < tokens_.size() && kind == ObjectKind::None; ++at) {
      if (!IsWord(tokens_, at)) {
        continue;
      }
      const std::string word = FoldedName(tokens_[at].text);
      if (word == "CREATEOBJECT" || word == "GETOBJECT") {
        kind = ProgIdKind(NextString(tokens_, at));
      } else if (word == "NEW" && IsWord(tokens_, at + 1)) {
        std::size_t last = at + 1;
        while (IsSymbol(tokens_, last + 1, ".") && IsWord(tokens_, last + 2)) {
          last += 2;
        }
        kind = NewKind(FoldedName(tokens_[last].text));
      } else if (word == "VBPROJECT" || word == "VBCOMPONENTS" || word == "VBE" ||
                 word == "ACTIVEVBPROJECT" || ObjectOf(word) == ObjectKind::Projects) {
        kind = ObjectKind::Projects;
      }
    }
    if (kind != ObjectKind::None) {
      objects_[FoldedName(tokens_[name].text)] = static_cast<int>(kind);
    }
  }
};

}  // namespace

bool ReadDeclare(const Statement& statement, DeclaredName& declared) {
  const Tokens& tokens = statement.tokens;
  std::size_t at = FirstWordPastModifiers(tokens);
  if (!WordIs(tokens, at, "DECLARE")) {
    return false;
  }
  ++at;
  if (WordIs(tokens, at, "PTRSAFE")) {
    ++at;
  }
  if (!WordIs(tokens, at, "SUB") && !WordIs(tokens, at, "FUNCTION")) {
    return false;
  }
  if (!IsWord(tokens, at + 1)) {
    return false;
  }
  declared.name = tokens[at + 1].text;
  declared.entry = declared.name;
  declared.library.clear();
  for (std::size_t next = at + 2; next + 1 < tokens.size(); ++next) {
    if (tokens[next + 1].kind != TokenKind::String) {
      continue;
    }
    if (WordIs(tokens, next, "LIB")) {
      declared.library = tokens[next + 1].text;
    } else if (WordIs(tokens, next, "ALIAS")) {
      declared.entry = tokens[next + 1].text;
    }
  }
  return true;
}

bool DeclaredKind(const std::string& entry, FindingKind& kind) {
  const auto begins = [&entry](std::string_view upper) {
    return IsName(std::string_view(entry).substr(0, upper.size()), upper);
  };
  if (begins("SHELLEXECUTE") || begins("WINEXEC") || begins("CREATEPROCESS")) {
    kind = FindingKind::RunsPrograms;
    return true;
  }
  if (begins("URLDOWNLOADTOFILE") || begins("INTERNETOPEN")) {
    kind = FindingKind::ReachesNetwork;
    return true;
  }
  return false;
}

void ModuleRules::Apply(const Statement& statement, const std::string& procedure,
                        std::vector<Finding>& into) {
  for (auto& [kind, what] : StatementRules(statement, context_, objects_).Apply()) {
    into.push_back({kind, statement.line, procedure, statement.text, std::move(what)});
  }
}

}  // namespace vba
