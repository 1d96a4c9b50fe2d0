// A project's findings module by module, the calls between its procedures, what its procedures
// that run by themselves reach, and the level that follows.
#include "vba/findings/Findings.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "vba/VbaProject.h"
#include "vba/findings/Rules.h"
#include "vba/findings/Statements.h"

namespace vba {
namespace {

// A procedure of the project: its module's index and its name, folded.
using Node = std::pair<std::size_t, std::string>;

// The name of the procedure the statement declares (Sub, Function, Property Get/Let/Set), else
// empty.
std::string DeclaredProcedure(const Statement& statement) {
  const auto& tokens = statement.tokens;
  std::size_t at = 0;
  while (at < tokens.size() && tokens[at].kind == TokenKind::Word &&
         (IsName(tokens[at].text, "PUBLIC") || IsName(tokens[at].text, "PRIVATE") ||
          IsName(tokens[at].text, "FRIEND") || IsName(tokens[at].text, "STATIC"))) {
    ++at;
  }
  if (at >= tokens.size() || tokens[at].kind != TokenKind::Word) {
    return {};
  }
  const std::string_view word = tokens[at].text;
  if (IsName(word, "PROPERTY")) {
    ++at;  // Get, Let or Set
  } else if (!IsName(word, "SUB") && !IsName(word, "FUNCTION")) {
    return {};
  }
  ++at;
  return at < tokens.size() && tokens[at].kind == TokenKind::Word ? tokens[at].text : std::string{};
}

bool EndsProcedure(const Statement& statement) {
  const auto& tokens = statement.tokens;
  if (tokens.size() < 2 || tokens[0].kind != TokenKind::Word || tokens[1].kind != TokenKind::Word ||
      !IsName(tokens[0].text, "END")) {
    return false;
  }
  const std::string_view what = tokens[1].text;
  return IsName(what, "SUB") || IsName(what, "FUNCTION") || IsName(what, "PROPERTY");
}

// Follows which procedure a module's statements are in, statement by statement.
class ProcedureTracker {
 public:
  // The procedure `statement` is in (empty in the declarations); call for each in order.
  const std::string& Enter(const Statement& statement) {
    if (ended_) {
      current_.clear();
      ended_ = false;
    }
    if (std::string declared = DeclaredProcedure(statement); !declared.empty()) {
      current_ = std::move(declared);
    }
    ended_ = EndsProcedure(statement);
    return current_;
  }

 private:
  std::string current_;
  bool ended_ = false;  // the statement before ended the procedure
};

// Which procedures of the project each calls: by its name, in its own module first, else in a
// standard module; by Module.Name; and a form's Show starts the form's Initialize and Activate.
class CallGraph {
 public:
  explicit CallGraph(const Project& project) : project_(project) {
    for (std::size_t module = 0; module < project.modules.size(); ++module) {
      moduleIndex_.emplace(FoldedName(project.modules[module].name), module);
    }
  }

  // Notes that `module` holds the procedure `name` (as spelled); before any call is read.
  void AddProcedure(std::size_t module, const std::string& name) {
    const std::string folded = FoldedName(name);
    if (procedures_.insert({module, folded}).second &&
        project_.modules[module].kind == ModuleKind::Standard) {
      inStandardModules_[folded].push_back(module);
    }
  }

  // Reads the calls that `statement` of `caller` (as spelled) in `module` makes.
  void AddCalls(std::size_t module, const std::string& caller, const Statement& statement) {
    const auto& tokens = statement.tokens;
    const Node from{module, FoldedName(caller)};
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      if (tokens[at].kind != TokenKind::Word) {
        continue;
      }
      const std::string name = FoldedName(tokens[at].text);
      const bool member =
          at > 0 && tokens[at - 1].kind == TokenKind::Symbol && tokens[at - 1].text == ".";
      if (!member) {
        if (procedures_.contains({module, name})) {
          calls_[from].insert({module, name});
        } else if (const auto found = inStandardModules_.find(name);
                   found != inStandardModules_.end()) {
          for (const std::size_t other : found->second) {
            calls_[from].insert({other, name});
          }
        }
        continue;
      }
      if (at < 2 || tokens[at - 2].kind != TokenKind::Word) {
        continue;
      }
      const auto target = moduleIndex_.find(FoldedName(tokens[at - 2].text));
      if (target == moduleIndex_.end()) {
        continue;
      }
      if (procedures_.contains({target->second, name})) {
        calls_[from].insert({target->second, name});
      }
      if (name == "SHOW" && project_.modules[target->second].kind == ModuleKind::Form) {
        for (const char* handler : {"USERFORM_INITIALIZE", "USERFORM_ACTIVATE"}) {
          if (procedures_.contains({target->second, handler})) {
            calls_[from].insert({target->second, handler});
          }
        }
      }
    }
  }

  [[nodiscard]] const std::set<Node>& Callees(const Node& caller) const {
    static const std::set<Node> none;
    const auto found = calls_.find(caller);
    return found == calls_.end() ? none : found->second;
  }

 private:
  const Project& project_;
  std::set<Node> procedures_;
  std::map<std::string, std::vector<std::size_t>> inStandardModules_;  // by folded name
  std::map<std::string, std::size_t> moduleIndex_;
  std::map<Node, std::set<Node>> calls_;
};

// The first finding that acts in each procedure, by line.
std::map<Node, const Finding*> ActingFindings(const Project& project) {
  std::map<Node, const Finding*> acting;
  for (std::size_t module = 0; module < project.modules.size(); ++module) {
    for (const Finding& finding : project.modules[module].findings) {
      if (Acts(finding.kind) && !finding.procedure.empty()) {
        acting.emplace(Node{module, FoldedName(finding.procedure)}, &finding);
      }
    }
  }
  return acting;
}

// The nearest finding that acts which `start` reaches, calls followed breadth first.
std::optional<Reach> Reached(const Project& project, const CallGraph& graph,
                             const std::map<Node, const Finding*>& acting, const Node& start,
                             const std::string& spelled) {
  std::set<Node> seen{start};
  std::deque<Node> queue{start};
  while (!queue.empty()) {
    const Node node = queue.front();
    queue.pop_front();
    if (const auto found = acting.find(node); found != acting.end()) {
      Reach reach;
      reach.procedure = spelled;
      reach.module = project.modules[start.first].name;
      reach.what = found->second->what;
      if (node != start) {
        reach.through = found->second->procedure;
        reach.throughModule = project.modules[node.first].name;
      }
      return reach;
    }
    for (const Node& callee : graph.Callees(node)) {
      if (seen.insert(callee).second) {
        queue.push_back(callee);
      }
    }
  }
  return std::nullopt;
}

std::string ReachText(const Reach& reach) {
  std::string text = reach.procedure + " in " + reach.module + " calls " + reach.what;
  if (!reach.through.empty()) {
    text += " through " + reach.through + " in " + reach.throughModule;
  }
  return text;
}

}  // namespace

std::string_view FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::RunsPrograms:
      return "runs programs";
    case FindingKind::LoadsCode:
      return "loads code";
    case FindingKind::ChangesProjects:
      return "changes projects";
    case FindingKind::WritesFiles:
      return "writes files";
    case FindingKind::ReachesNetwork:
      return "reaches the network";
    case FindingKind::CallsSystem:
      return "calls the system";
    case FindingKind::HidesText:
      return "hides its text";
    case FindingKind::Protected:
      return "protected";
  }
  return "runs programs";
}

bool Acts(FindingKind kind) {
  return kind == FindingKind::RunsPrograms || kind == FindingKind::LoadsCode ||
         kind == FindingKind::ChangesProjects || kind == FindingKind::WritesFiles ||
         kind == FindingKind::ReachesNetwork;
}

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Notice:
      return "notice";
    case Level::Review:
      return "review";
    case Level::Suspicious:
      return "suspicious";
  }
  return "notice";
}

void AnalyseProject(Project& project) {
  // Two readings of each module, so that only one line's statements are held at a time: the
  // first learns the procedures and what Declare statements name, the second applies the rules
  // and reads the calls.
  RuleContext context;
  CallGraph graph(project);
  for (std::size_t module = 0; module < project.modules.size(); ++module) {
    ProcedureTracker procedures;
    ReadStatements(project.modules[module].source, [&](const Statement& statement) {
      if (const std::string& procedure = procedures.Enter(statement); !procedure.empty()) {
        graph.AddProcedure(module, procedure);
      }
      DeclaredName declared;
      FindingKind kind{};
      if (ReadDeclare(statement, declared) && DeclaredKind(declared.entry, kind)) {
        context.declared.emplace(FoldedName(declared.name), kind);
      }
    });
  }
  std::size_t listed = 0;
  for (std::size_t module = 0; module < project.modules.size(); ++module) {
    ProcedureTracker procedures;
    ModuleRules rules(context);
    std::vector<Finding> findings;
    bool cut = false;
    ReadStatements(project.modules[module].source, [&](const Statement& statement) {
      const std::string& procedure = procedures.Enter(statement);
      if (listed + findings.size() < MaxFindings) {
        rules.Apply(statement, procedure, findings);
      } else {
        cut = true;
      }
      if (!procedure.empty()) {
        graph.AddCalls(module, procedure, statement);
      }
    });
    listed += findings.size();
    Module& read = project.modules[module];
    read.findings = std::move(findings);
    if (cut) {
      const std::string message = "module " + read.name + ": the findings past the first " +
                                  std::to_string(MaxFindings) + " of the project are not listed";
      if (!project.problem) {
        project.problem = message;
      }
      project.problems.push_back({ProblemKind::LimitReached, read.stream, message});
    }
  }
  const auto acting = ActingFindings(project);
  project.reaches.clear();
  for (std::size_t module = 0; module < project.modules.size(); ++module) {
    for (const std::string& procedure : project.modules[module].autoRun) {
      if (auto reach =
              Reached(project, graph, acting, {module, FoldedName(procedure)}, procedure)) {
        project.reaches.push_back(std::move(*reach));
      }
    }
  }
}

Assessment Assess(const Project& project, bool orphaned) {
  std::size_t findings = project.locked ? 1 : 0;
  bool anyActs = false;
  for (const Module& module : project.modules) {
    findings += module.findings.size();
    for (const Finding& finding : module.findings) {
      anyActs = anyActs || Acts(finding.kind);
    }
  }
  if (findings == 0) {
    // A source cut short or a module not read may hold what was not found.
    return {Level::Notice,
            project.problem ? "nothing found in what could be read" : "nothing found"};
  }
  if (!project.reaches.empty()) {
    std::string reason = ReachText(project.reaches.front());
    if (project.reaches.size() > 1) {
      reason += " (and " + std::to_string(project.reaches.size() - 1) + " more)";
    }
    if (orphaned) {
      return {Level::Review, "orphaned, its code cannot run: " + reason};
    }
    return {Level::Suspicious, reason};
  }
  const std::string counted = std::to_string(findings) + (findings == 1 ? " finding" : " findings");
  if (project.locked && findings == 1) {
    return {Level::Review, "the project is locked with a password"};
  }
  if (!anyActs) {
    return {Level::Review, counted + ", none that acts"};
  }
  return {Level::Review, counted + ", none that acts reached by a procedure that runs by itself"};
}

}  // namespace vba
