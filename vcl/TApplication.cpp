// The application object on QApplication.
#include "vcl/TApplication.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <stdexcept>

#include "vcl/CzechFileTypeTexts.h"
#include "vcl/ProgramTitle.h"
#include "vcl/TErrorBox.h"

namespace vcl {

namespace {

TApplication* instance = nullptr;

// Debian's fonts-wine puts its fonts outside the font set that fontconfig searches.
constexpr const char* MsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// The program keeps no settings, but Qt's file dialog reads and writes its last folder and a
// history in the user's settings ("QtProject.conf"). Qt's settings of this process are sent to
// a folder inside a file that is no folder, where nothing can be read or written: the dialog
// remembers nothing from earlier runs and leaves nothing behind. Its memory of the running
// program (the last file and filter entry) is the dialog object's own.
void KeepNoToolkitSettings() {
  const QString nowhere = QStringLiteral("/dev/null/vbatest-keeps-no-settings");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, nowhere);
    QSettings::setPath(format, QSettings::SystemScope, nowhere);
  }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : qtApplication_(argc, argv),
      title_(ProgramTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName())),
      showCommand_(StartupShowCommand(QCoreApplication::arguments())) {
  if (instance != nullptr) {
    throw std::logic_error("There is one application object per process");
  }
  instance = this;
  KeepNoToolkitSettings();
}

TApplication::~TApplication() {
  forms_.clear();
  instance = nullptr;
}

void TApplication::Initialize() {
  qtTranslator_ = std::make_unique<QTranslator>();
  if (InstallQtTranslations(*qtTranslator_, QLocale())) {
    QCoreApplication::installTranslator(qtTranslator_.get());
  }
  if (QLocale().language() == QLocale::Czech) {
    fileTypeTexts_ = std::make_unique<TCzechFileTypeTexts>();
    QCoreApplication::installTranslator(fileTypeTexts_.get());
  }
  RegisterDesignFonts();
}

void TApplication::Run() {
  if (mainForm_ == nullptr) {
    throw std::logic_error("The application has no form");
  }
  switch (showCommand_) {
    case TShowCommand::Maximized:
      mainForm_->showMaximized();
      break;
    case TShowCommand::Minimized:
      mainForm_->showMinimized();
      break;
    case TShowCommand::Normal:
      mainForm_->show();
      break;
  }
  QApplication::exec();
}

void TApplication::ShowException(std::string_view message) {
  const std::string shown = messageRule_ ? messageRule_(message) : std::string(message);
  QWidget* parent = QApplication::activeWindow();
  if (parent == nullptr) {
    parent = mainForm_;
  }
  TErrorBox::Show(parent, title_, QString::fromStdString(shown));
}

TApplication& Application() {
  if (instance == nullptr) {
    throw std::logic_error("There is no application object");
  }
  return *instance;
}

bool InstallQtTranslations(QTranslator& translator, const QLocale& locale) {
  return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void RegisterDesignFonts() {
  if (!QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")) &&
      QFileInfo::exists(QString::fromUtf8(MsSansSerifFile))) {
    QFontDatabase::addApplicationFont(QString::fromUtf8(MsSansSerifFile));
  }
}

}  // namespace vcl
