// The modal error box: a stop icon, one OK button, a caption and a message.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vcl {

// The box as the platform was asked to show it.
struct TErrorBoxShown {
  std::string caption;
  std::string text;
  bool stopIcon;
  int buttonCount;        // OK alone: 1
  bool applicationModal;  // the application's windows are disabled while it is up
};

class TErrorBox {
 public:
  // What a test does in place of the user, who can only press OK.
  using TAnswer = std::function<void(const TErrorBoxShown& shown)>;

  // Shows the box modally over the active window, disabling every window of the application
  // until OK; the active window and its focused control come back after it.
  static void Show(std::string_view caption, std::string_view text);

  // Test seam: the next Show calls `answer` instead of waiting for the user.
  static void SetNextAnswer(TAnswer answer);
  static TAnswer TakeNextAnswer();

 private:
  static TAnswer nextAnswer_;
};

}  // namespace vcl
