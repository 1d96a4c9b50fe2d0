// The rules that tell what a statement does: the kinds of findings of one module's statements.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vba/findings/Findings.h"
#include "vba/findings/Statements.h"

namespace vba {

// What the rules know of the whole project while they read a module.
struct RuleContext {
  // Procedures declared with Declare whose calls are findings themselves, by folded name (an
  // Alias's name counts too): ShellExecute runs programs, URLDownloadToFile reaches the network.
  std::map<std::string, FindingKind> declared;
};

// The names a Declare statement gives, when `statement` is one.
struct DeclaredName {
  std::string name;     // the name the code calls it by
  std::string library;  // the string after Lib
  std::string entry;    // the library's function: the Alias string, else the name
};
bool ReadDeclare(const Statement& statement, DeclaredName& declared);

// The kind a call of the system function `entry` (by its name in the library) is a finding of;
// false for one that is none.
bool DeclaredKind(const std::string& entry, FindingKind& kind);

// The rules read over one module's statements, in order: they remember which variables hold
// objects that matter (a shell, the project's components) from one statement to the next.
class ModuleRules {
 public:
  explicit ModuleRules(const RuleContext& context) : context_(context) {}

  // Adds the findings of `statement`, in `procedure` (empty in the declarations), to `into`: one
  // of each kind a statement at most.
  void Apply(const Statement& statement, const std::string& procedure, std::vector<Finding>& into);

 private:
  const RuleContext& context_;
  std::map<std::string, int> objects_;  // a variable's folded name, to the kind of its object
};

}  // namespace vba
