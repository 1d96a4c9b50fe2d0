// The application object: Qt's application, the title, the forms, the message loop and the
// display of failures that leave an event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/ShowCommand.h"
#include "vcl/TForm.h"

class QTranslator;

namespace vcl {

class TApplication {
 public:
  // How a failure's message reads in the error box; by default it is shown unchanged.
  using TMessageRule = std::function<std::string(std::string_view message)>;

  // There is one application object per process; `argc` and `argv` must outlive it.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Qt's own texts in the user's language (in Czech also the file dialog's kinds of entry,
  // which Qt's translation lacks), and the fonts the designs ask for by name.
  void Initialize();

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

  [[nodiscard]] const QString& Title() const noexcept { return title_; }

  void SetMessageRule(TMessageRule rule) { messageRule_ = std::move(rule); }

  // The error box for a failure that left a handler: stop icon, OK, the title as caption.
  void ShowException(std::string_view message);

 private:
  QApplication qtApplication_;
  QString title_;
  TShowCommand showCommand_;
  TMessageRule messageRule_;
  std::unique_ptr<QTranslator> qtTranslator_;
  std::unique_ptr<QTranslator> fileTypeTexts_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

// The process's application object.
TApplication& Application();

// Loads Qt's translations of its own texts for `locale` (dialog and box buttons); false when
// Qt has none for it.
bool InstallQtTranslations(QTranslator& translator, const QLocale& locale);

// Makes the fonts a design names available when the system's font set lacks them.
void RegisterDesignFonts();

}  // namespace vcl
