// The application object on Win32: the hidden application window that owns the forms, the
// title from the program file, the starter's show command and the message loop.
#include <windows.h>
// Built on the declarations above.
#include <commctrl.h>

#include <stdexcept>
#include <string>

#include "vcl/ProgramTitle.h"
#include "vcl/win32/Utf16.h"
#include "vcl/win32/Win32Application.h"
#include "vcl/win32/Win32Control.h"
#include "vcl/win32/WindowClasses.h"

namespace vcl {

namespace win32 {

TShowCommand ShowCommandOf(WORD showWindow) noexcept {
  switch (showWindow) {
    case SW_SHOWMAXIMIZED:
      return TShowCommand::Maximized;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      return TShowCommand::Minimized;
    default:
      return TShowCommand::Normal;
  }
}

std::string ProgramFileName() {
  // Long paths: grow the buffer until the name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      throw std::runtime_error("Cannot read the program's file name");
    }
    if (length < name.size()) {
      name.resize(length);
      return ToUtf8(name);
    }
    name.resize(name.size() * 2);
  }
}

namespace {

TShowCommand StarterShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? ShowCommandOf(startup.wShowWindow)
                                                       : TShowCommand::Normal;
}

}  // namespace

}  // namespace win32

TApplication::TApplication(int& /*argc*/, char** /*argv*/)
    : impl_(std::make_unique<TImpl>()),
      title_(ProgramTitle(win32::ProgramFileName())),
      showCommand_(win32::StarterShowCommand()) {
  Register();
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  win32::RegisterWindowClasses(instance);
  // Zero-sized: only its task bar button shows. The forms it owns have none of their own.
  const HWND window = CreateWindowExW(0, win32::ApplicationClass, win32::ToUtf16(title_).c_str(),
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0,
                                      0, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    throw std::runtime_error("Cannot create the application window");
  }
  impl_->applicationWindow.Reset(window);
  win32::SetApplicationWindow(window);
}

TApplication::~TApplication() {
  forms_.clear();
  win32::SetApplicationWindow(nullptr);
  instance_ = nullptr;
}

void TApplication::Initialize() {
  // The system's own dialogs and boxes speak the user's language already; its fonts are there.
}

void TApplication::SetIcon(std::string_view name) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring resource = win32::ToUtf16(name);
  const auto load = [&](int sizeMetric) {
    return static_cast<HICON>(LoadImageW(instance, resource.c_str(), IMAGE_ICON,
                                         GetSystemMetrics(sizeMetric),
                                         GetSystemMetrics(sizeMetric + 1), LR_SHARED));
  };
  // SM_CXICON, SM_CYICON and SM_CXSMICON, SM_CYSMICON come in pairs.
  win32::SetWindowIcons(load(SM_CXICON), load(SM_CXSMICON));
  win32::ApplyWindowIcons(impl_->applicationWindow.Get());
}

void TApplication::Run() {
  if (mainForm_ == nullptr) {
    throw std::logic_error("The application has no form");
  }
  const HWND application = impl_->applicationWindow.Get();
  const HWND main = win32::WindowOf(*mainForm_);
  // Show commands that the system never swaps for the starter's: that request is read above.
  switch (showCommand_) {
    case TShowCommand::Maximized:
      ShowWindow(application, SW_SHOWNOACTIVATE);
      ShowWindow(main, SW_SHOWMAXIMIZED);
      break;
    case TShowCommand::Minimized:
      ShowWindow(application, SW_SHOWNOACTIVATE);
      ShowWindow(main, SW_RESTORE);
      // Minimised with the application: the form hides, the task bar button stays.
      win32::MinimizeWithApplication();
      break;
    case TShowCommand::Normal:
      ShowWindow(application, SW_SHOWNOACTIVATE);
      ShowWindow(main, SW_RESTORE);
      break;
  }
  UpdateWindow(main);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    win32::ProcessMessage(message);
  }
}

}  // namespace vcl
