// The application object on QApplication.
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <stdexcept>
#include <vector>

#include "vcl/ProgramTitle.h"
#include "vcl/qt/CzechFileTypeTexts.h"
#include "vcl/qt/Graphics.h"
#include "vcl/qt/QtApplication.h"
#include "vcl/qt/QtControl.h"

namespace vcl {

namespace {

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

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments()) {
    arguments.push_back(argument.toStdString());
  }
  return arguments;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : impl_(std::make_unique<TImpl>(argc, argv)),
      title_(ProgramTitle(
          QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString())),
      showCommand_(StartupShowCommand(Arguments())) {
  Register();
  KeepNoToolkitSettings();
}

TApplication::~TApplication() {
  forms_.clear();
  instance_ = nullptr;
}

void TApplication::Initialize() {
  impl_->qtTranslator = std::make_unique<QTranslator>();
  if (qt::InstallQtTranslations(*impl_->qtTranslator, QLocale())) {
    QCoreApplication::installTranslator(impl_->qtTranslator.get());
  }
  // Qt's Czech translation lacks the file dialog's kinds of entry.
  if (QLocale().language() == QLocale::Czech) {
    impl_->fileTypeTexts = std::make_unique<qt::TCzechFileTypeTexts>();
    QCoreApplication::installTranslator(impl_->fileTypeTexts.get());
  }
  qt::RegisterDesignFonts();
  qt::KeepDefaultFontProportional();
}

void TApplication::SetIcon(std::string_view name) {
  const QString qtName = qt::ToQString(name);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(qtName)));
  QGuiApplication::setDesktopFileName(qtName);
}

void TApplication::Run() {
  if (mainForm_ == nullptr) {
    throw std::logic_error("The application has no form");
  }
  QWidget& window = qt::WidgetOf(*mainForm_);
  switch (showCommand_) {
    case TShowCommand::Maximized:
      window.showMaximized();
      break;
    case TShowCommand::Minimized:
      window.showMinimized();
      break;
    case TShowCommand::Normal:
      window.show();
      break;
  }
  QApplication::exec();
}

namespace qt {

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

}  // namespace qt

}  // namespace vcl
