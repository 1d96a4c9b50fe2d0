// The application object: the platform's application, the title, the forms, the message loop and
// the display of failures that leave an event handler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/ShowCommand.h"
#include "vcl/TForm.h"

namespace vcl {

class TApplication {
 public:
  // The platform's side: its application object and what it keeps for the whole run.
  struct TImpl;

  // How a failure's message reads in the error box; by default it is shown unchanged.
  using TMessageRule = std::function<std::string(std::string_view message)>;

  // There is one application object per process; `argc` and `argv` must outlive it.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The platform's own texts in the user's language, and the fonts the designs ask for by name.
  void Initialize();

  // The program's icon, by its name among the program's resources; it serves the task bar
  // button and every window.
  void SetIcon(std::string_view name);

  // Creates a form owned by the application; the first one created is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    if (mainForm_ == nullptr) {
      mainForm_ = form.get();
    }
    forms_.push_back(std::move(form));
  }

  // Shows the main form, in the state the starter asked for, and runs the message loop until
  // the main form closes.
  void Run();

  // The program file's name by the title rule; UTF-8.
  [[nodiscard]] const std::string& Title() const noexcept { return title_; }
  [[nodiscard]] TShowCommand ShowCommand() const noexcept { return showCommand_; }

  void SetMessageRule(TMessageRule rule) { messageRule_ = std::move(rule); }

  // The error box for a failure that left a handler: stop icon, OK, the title as caption.
  void ShowException(std::string_view message);

  [[nodiscard]] TImpl& Impl() const noexcept { return *impl_; }
  [[nodiscard]] TForm* MainForm() const noexcept { return mainForm_; }

 private:
  friend TApplication& Application();
  // Makes this the process's application object; a second one is a programming error.
  void Register();

  static TApplication* instance_;
  // Destroyed last: the forms go before the platform's application.
  std::unique_ptr<TImpl> impl_;
  std::string title_;
  TShowCommand showCommand_;
  TMessageRule messageRule_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

// The process's application object.
TApplication& Application();

}  // namespace vcl
