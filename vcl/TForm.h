// A top-level window whose controls sit at fixed places in its client area. Resizing moves and
// stretches nothing; when the client area gets smaller than the controls need, it scrolls.
#pragma once

#include <QWidget>

#include "vcl/Graphics.h"
#include "vcl/TNotifyEvent.h"

class QScrollArea;

namespace vcl {

class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

  // The parent of the designed controls; its origin is the top left corner of the client area.
  [[nodiscard]] QWidget* ClientArea() const noexcept { return client_; }

  // The designed place of the outer frame's top left corner and the client area's size.
  void SetDesignedPlacement(int left, int top, int clientWidth, int clientHeight);
  void SetColor(TColor color);
  // The window's font; a control has it unless it is given one of its own.
  void SetFont(const TFont& font);

  // Makes the client area scroll once it is smaller than the controls' extent.
  void FitScrollExtentToControls();

  // Closes the window; closing the main window ends the program.
  void Close();

  // Called when the window first becomes the application's active form: while it is first
  // shown, before its first paint. Dialogs and boxes closing over it do not raise it again.
  TNotifyEvent OnActivate;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QScrollArea* scroller_;
  QWidget* client_;
  bool activated_ = false;
};

}  // namespace vcl
