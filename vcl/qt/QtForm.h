// The Qt widget of a form: a window whose client area scrolls once it is smaller than its
// controls.
#pragma once

#include <QWidget>
#include <functional>

class QScrollArea;

namespace vcl::qt {

class QtFormWindow : public QWidget {
  Q_OBJECT

 public:
  QtFormWindow();

  // The parent of the designed controls; its origin is the top left corner of the client area.
  [[nodiscard]] QWidget* ClientArea() const noexcept { return client_; }
  [[nodiscard]] QScrollArea* Scroller() const noexcept { return scroller_; }

  // Called once, when the window is first shown, before its first paint.
  std::function<void()> OnFirstShow;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QScrollArea* scroller_;
  QWidget* client_;
  bool shown_ = false;
};

}  // namespace vcl::qt
