// The Qt side of the application object, and the Qt set-up its tests share.
#pragma once

#include <QApplication>
#include <QTranslator>
#include <memory>

#include "vcl/TApplication.h"
#include "vcl/qt/RuntimeFolder.h"

class QLocale;

namespace vcl {

struct TApplication::TImpl {
  TImpl(int& argc, char** argv) : application(argc, argv) {}

  qt::RuntimeFolderNamed runtimeFolder;  // before Qt starts, which asks for it
  QApplication application;
  std::unique_ptr<QTranslator> qtTranslator;
  std::unique_ptr<QTranslator> fileTypeTexts;
};

namespace qt {

// Loads Qt's translations of its own texts for `locale` (dialog and box buttons); false when
// Qt has none for it.
bool InstallQtTranslations(QTranslator& translator, const QLocale& locale);

// Makes the fonts a design names available when the system's font set lacks them.
void RegisterDesignFonts();

}  // namespace qt

}  // namespace vcl
