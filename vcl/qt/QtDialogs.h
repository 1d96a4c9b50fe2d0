// The Qt dialogs behind the open dialog and the error box, as they are shown. For the Qt
// implementation and its tests.
#pragma once

#include <QMessageBox>
#include <QStringList>
#include <memory>

#include "vcl/TErrorBox.h"
#include "vcl/TOpenDialog.h"

class QFileDialog;

namespace vcl::qt {

// The file dialog that `dialog.Execute()` shows, configured from its properties.
std::unique_ptr<QFileDialog> CreateFileDialog(const TOpenDialog& dialog, QWidget* parent);

// The error box as shown, owned by the caller.
std::unique_ptr<QMessageBox> CreateErrorBox(QWidget* parent, const QString& caption,
                                            const QString& text);

// What a seam's answer is told of a box.
TErrorBoxShown Describe(const QMessageBox& box);

}  // namespace vcl::qt
