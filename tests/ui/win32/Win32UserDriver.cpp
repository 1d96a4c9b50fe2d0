// The user's hands and eyes on Win32 (under Wine in CI): mouse and key messages posted to the
// real controls and handed on by the application's own message loop, as the system's input
// would be; what the window shows read from its controls and from its drawn pixels.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DrawnFont.h"
#include "UserDriver.h"
#include "vcl/win32/Handles.h"
#include "vcl/win32/Utf16.h"
#include "vcl/win32/Win32Control.h"
#include "vcl/win32/WindowClasses.h"

namespace {

using vcl::win32::WindowOf;

// Hands every message waiting in the queue on, as the message loop does.
void Pump() {
  for (int round = 0; round < 3; ++round) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      vcl::win32::ProcessMessage(message);
    }
    // Messages that the system posts on the way (activation, painting) come after a moment.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

RECT ClientRect(HWND window) {
  RECT area;
  GetClientRect(window, &area);
  return area;
}

// The pixels of the window's client area as drawn: 32-bit BGRX rows, top row first.
std::vector<DWORD> Capture(HWND window, int& width, int& height) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const RECT area = ClientRect(window);
  width = area.right;
  height = area.bottom;
  BITMAPINFO format{};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const vcl::win32::TWindowDc screen(window);
  const vcl::win32::TBitmapHandle bitmap(
      CreateDIBSection(screen.Get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  const HDC memory = CreateCompatibleDC(screen.Get());
  {
    const vcl::win32::TSelection selected(memory, bitmap.Get());
    BitBlt(memory, 0, 0, width, height, screen.Get(), 0, 0, SRCCOPY);
  }
  DeleteDC(memory);
  const auto* first = static_cast<const DWORD*>(bits);
  return {first, first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height)};
}

// A pixel of a 32-bit DIB: blue in the lowest byte.
Rgb PixelToRgb(DWORD pixel) {
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

Rgb ToRgb(COLORREF color) { return {GetRValue(color), GetGValue(color), GetBValue(color)}; }

class Win32UserDriver : public UserDriver {
 public:
  // A box or dialog that no check expected would block the test: a watcher thread closes it as
  // Esc would and remembers its caption.
  Win32UserDriver()
      : testThread_(GetCurrentThreadId()), watcher_([this] {
          while (!stopping_) {
            EnumThreadWindows(testThread_, &Win32UserDriver::CloseIfModal,
                              reinterpret_cast<LPARAM>(this));
            Sleep(200);
          }
        }) {}
  ~Win32UserDriver() override {
    stopping_ = true;
    watcher_.join();
  }
  Win32UserDriver(const Win32UserDriver&) = delete;
  Win32UserDriver& operator=(const Win32UserDriver&) = delete;

  void ShowForm(vcl::TForm& form) override {
    const HWND window = WindowOf(form);
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    for (int wait = 0; wait < 100 && GetActiveWindow() != window; ++wait) {
      Pump();
    }
    if (GetActiveWindow() != window) {
      throw std::runtime_error("the window did not become active");
    }
    UpdateWindow(window);
    Pump();
  }
  bool OnScreen(vcl::TForm& form) override { return IsWindowVisible(WindowOf(form)) != FALSE; }

  void Click(vcl::TControl& control) override {
    const HWND window = WindowOf(control);
    const RECT area = ClientRect(window);
    const LPARAM middle = MAKELPARAM(area.right / 2, area.bottom / 2);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(window, WM_LBUTTONUP, 0, middle);
    Pump();
  }
  // Characters as the keyboard's translation delivers them, one UTF-16 unit at a time.
  void Type(std::string_view text) override {
    for (const wchar_t unit : vcl::win32::ToUtf16(text)) {
      PostMessageW(FocusOrThrow(), WM_CHAR, unit, 1);
      Pump();
    }
  }
  void Press(Key key) override {
    static constexpr std::pair<Key, WORD> Keys[] = {
        {Key::Tab, VK_TAB},       {Key::BackTab, VK_TAB}, {Key::Enter, VK_RETURN},
        {Key::Escape, VK_ESCAPE}, {Key::Space, VK_SPACE}, {Key::End, VK_END},
    };
    WORD virtualKey = 0;
    for (const auto& [ours, system] : Keys) {
      if (ours == key) {
        virtualKey = system;
      }
    }
    const bool shift = key == Key::BackTab;
    SetShift(shift);
    const HWND focus = FocusOrThrow();
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    PostMessageW(focus, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(1 | (scanCode << 16)));
    PostMessageW(focus, WM_KEYUP, virtualKey,
                 static_cast<LPARAM>(1 | (scanCode << 16) | (3U << 30)));
    Pump();
    SetShift(false);
  }
  std::string SelectedText(vcl::TControl& edit) override {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(WindowOf(edit), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const std::wstring text = vcl::win32::ToUtf16(edit.Text());
    return vcl::win32::ToUtf8(std::wstring_view(text).substr(start, end - start));
  }

  void CloseByWindowSystem(vcl::TForm& form) override {
    PostMessageW(WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
  }
  void MinimizeAndRestore(vcl::TForm& form) override {
    PostMessageW(WindowOf(form), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    PostMessageW(WindowOf(form), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
  }
  void HideAndShow(vcl::TForm& form) override {
    ShowWindow(WindowOf(form), SW_HIDE);
    Pump();
    ShowForm(form);
  }
  void SwitchAwayAndBack(vcl::TForm& form) override {
    // Another program's window, as far as this one can tell: a top-level window it does not own.
    const vcl::win32::TWindow other(CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE,
                                                    0, 0, 50, 50, nullptr, nullptr,
                                                    GetModuleHandleW(nullptr), nullptr));
    SetForegroundWindow(other.Get());
    SetActiveWindow(other.Get());
    Pump();
    ShowForm(form);
  }
  void ResizeClient(vcl::TForm& form, int width, int height) override {
    const HWND window = WindowOf(form);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) &
                        ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
  }
  std::pair<bool, bool> ScrollBarsShown(vcl::TForm& form) override {
    const LONG_PTR style = GetWindowLongPtrW(WindowOf(form), GWL_STYLE);
    return {(style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0};
  }
  bool HasMinimizeAndMaximizeBoxes(vcl::TForm& form) override {
    const LONG_PTR style = GetWindowLongPtrW(WindowOf(form), GWL_STYLE);
    constexpr LONG_PTR Wanted = WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    return (style & Wanted) == Wanted;
  }

  SeenFont FontOf(vcl::TControl& control) override {
    const DrawnFont font = DrawnFontOf(WindowOf(control));
    return {font.face, font.characterHeight};
  }
  Rgb SystemColor(vcl::TColor color) override { return ToRgb(vcl::win32::ResolveColor(color)); }
  int CountPixels(vcl::TControl& control, Rgb color) override {
    int width = 0;
    int height = 0;
    int count = 0;
    for (const DWORD pixel : Capture(WindowOf(control), width, height)) {
      count += PixelToRgb(pixel) == color ? 1 : 0;
    }
    return count;
  }
  Rgb PixelAt(vcl::TControl& control, int x, int y) override {
    // A form's pixels are those of its client area.
    const HWND window = control.Impl().Container();
    int width = 0;
    int height = 0;
    const std::vector<DWORD> pixels = Capture(window, width, height);
    return PixelToRgb(pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)));
  }

  bool HourglassShown() override { return GetCursor() == LoadCursorW(nullptr, IDC_WAIT); }
  // Setting the cursor hands no events over here: the hourglass shows at once.
  std::optional<bool> HourglassSeenByEventsDuring(const std::function<void()>& action) override {
    action();
    return std::nullopt;
  }

  std::string UnexpectedModal() override {
    const std::lock_guard lock(unexpectedLock_);
    return std::exchange(unexpected_, {});
  }

 private:
  // The system's dialogs (message boxes, the file dialog) are of the dialog class "#32770".
  static BOOL CALLBACK CloseIfModal(HWND window, LPARAM self) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (IsWindowVisible(window) == FALSE || std::wstring_view(className) != L"#32770") {
      return TRUE;
    }
    auto& driver = *reinterpret_cast<Win32UserDriver*>(self);
    {
      const std::lock_guard lock(driver.unexpectedLock_);
      driver.unexpected_ += vcl::win32::ToUtf8(vcl::win32::WindowText(window)) + "; ";
    }
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }

  // Keys go to the control with the focus; without one they would reach nothing.
  static HWND FocusOrThrow() {
    const HWND focus = GetFocus();
    if (focus == nullptr) {
      throw std::runtime_error("no control has the keyboard focus");
    }
    return focus;
  }
  static void SetShift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }

  DWORD testThread_;
  std::atomic<bool> stopping_ = false;
  std::mutex unexpectedLock_;
  std::string unexpected_;
  std::thread watcher_;  // last: it starts once the members it uses are there
};

}  // namespace

std::unique_ptr<UserDriver> MakeUserDriver() { return std::make_unique<Win32UserDriver>(); }
