// The window procedures of the application window, the form and its client panel.
#include "vcl/win32/WindowClasses.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "vcl/Dispatch.h"
#include "vcl/TApplication.h"
#include "vcl/TButton.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TScreen.h"
#include "vcl/win32/Win32Control.h"

namespace vcl::win32 {

namespace {

HWND applicationWindow = nullptr;
// The main form that hid when the application minimised; it comes back with the application.
HWND hiddenWithApplication = nullptr;
HICON largeIcon = nullptr;
HICON smallIcon = nullptr;

TForm* FormOf(TControl::TImpl& impl) { return static_cast<TForm*>(impl.Root().control); }

bool IsMainForm(HWND window) {
  TForm* main = Application().MainForm();
  return main != nullptr && WindowOf(*main) == window;
}

// The hourglass over every window of the application while a command runs.
bool SetWaitCursor() {
  if (Screen().Cursor() != crHourGlass) {
    return false;
  }
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  return true;
}

// --- the client panel and the group boxes: the controls' notifications -------------------------

void OnCommand(HWND child, WORD code) {
  TControl::TImpl* impl = ImplOf(child);
  if (impl == nullptr || impl->control == nullptr) {
    return;
  }
  if (impl->kind == TKind::Button && code == BN_CLICKED) {
    Dispatch(static_cast<TButton*>(impl->control)->OnClick, impl->control);
  } else if (impl->kind == TKind::Edit && code == EN_CHANGE) {
    // Setting the text the field already holds is no change.
    const std::wstring text = WindowText(child);
    if (text != impl->reportedText) {
      impl->reportedText = text;
      Dispatch(static_cast<TEdit*>(impl->control)->OnChange, impl->control);
    }
  }
}

// Opaque static text in the control's colour on the form's background.
LRESULT OnStaticColor(HDC dc, HWND child) {
  TControl::TImpl* impl = ImplOf(child);
  if (impl == nullptr) {
    return 0;
  }
  TFormState& form = *impl->Root().form;
  SetTextColor(dc, ResolveColor(impl->EffectiveTextColor()));
  SetBkColor(dc, ResolveColor(form.color));
  SetBkMode(dc, OPAQUE);
  return reinterpret_cast<LRESULT>(form.brush.Get());
}

// The messages a container of controls handles; false for every other.
bool HandleContainerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) {
        OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      }
      result = 0;
      return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      result = OnStaticColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      return result != 0;
    case WM_SETCURSOR:
      if (SetWaitCursor()) {
        result = TRUE;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Fills a container's background with its form's colour; false for a window not ours.
bool EraseInFormColor(HWND window, HDC dc) {
  TControl::TImpl* impl = ImplOf(window);
  if (impl == nullptr) {
    return false;
  }
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, impl->Root().form->brush.Get());
  return true;
}

LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleContainerMessage(message, wParam, lParam, result)) {
    return result;
  }
  if (message == WM_ERASEBKGND && EraseInFormColor(window, reinterpret_cast<HDC>(wParam))) {
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK GroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                           DWORD_PTR /*data*/) {
  LRESULT result = 0;
  if (message != WM_SETCURSOR && HandleContainerMessage(message, wParam, lParam, result)) {
    return result;
  }
  // The group box draws only its frame and caption: the place of a label just hidden is filled
  // here, or the label's pixels would stay.
  if (message == WM_ERASEBKGND && EraseInFormColor(window, reinterpret_cast<HDC>(wParam))) {
    return TRUE;
  }
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &GroupProc, 0);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// --- the form's frame: scrolling, activation, closing, density --------------------------------

// Shows the scroll bars the client area needs and moves the panel to the scrolled place.
void UpdateScrolling(HWND window, TControl::TImpl& impl) {
  TFormState& form = *impl.form;
  // Showing a bar shrinks the client area, which may call for the other bar: twice settles it.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client;
    GetClientRect(window, &client);
    const int extents[2] = {impl.Scale(form.extent.cx), impl.Scale(form.extent.cy)};
    const int pages[2] = {client.right, client.bottom};
    LONG* positions[2] = {&form.scroll.x, &form.scroll.y};
    for (int bar = 0; bar < 2; ++bar) {
      *positions[bar] =
          std::clamp<LONG>(*positions[bar], 0, std::max(0, extents[bar] - pages[bar]));
      SCROLLINFO info{sizeof info,
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      extents[bar] - 1,
                      static_cast<UINT>(std::max(0, pages[bar])),
                      *positions[bar],
                      0};
      SetScrollInfo(window, bar == 0 ? SB_HORZ : SB_VERT, &info, TRUE);
    }
  }
  RECT client;
  GetClientRect(window, &client);
  SetWindowPos(form.client.Get(), nullptr, -form.scroll.x, -form.scroll.y,
               std::max<int>(client.right + form.scroll.x, impl.Scale(form.extent.cx)),
               std::max<int>(client.bottom + form.scroll.y, impl.Scale(form.extent.cy)),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnScroll(HWND window, TControl::TImpl& impl, int bar, WORD request) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(window, bar, &info);
  const int line = impl.Scale(8);
  int position = info.nPos;
  switch (request) {
    case SB_LINELEFT:
      position -= line;
      break;
    case SB_LINERIGHT:
      position += line;
      break;
    case SB_PAGELEFT:
      position -= static_cast<int>(info.nPage);
      break;
    case SB_PAGERIGHT:
      position += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = info.nTrackPos;
      break;
    case SB_LEFT:
      position = info.nMin;
      break;
    case SB_RIGHT:
      position = info.nMax;
      break;
    default:
      return;
  }
  (bar == SB_HORZ ? impl.form->scroll.x : impl.form->scroll.y) = position;
  UpdateScrolling(window, impl);
}

void OnActivate(HWND window, TControl::TImpl& impl, bool active) {
  TFormState& form = *impl.form;
  if (!active) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window, focus) != FALSE) {
      form.savedFocus = focus;
    }
    return;
  }
  // The control that had the focus gets it back: after a box, a dialog or another program.
  if (form.savedFocus != nullptr && IsWindow(form.savedFocus) != FALSE) {
    SetFocus(form.savedFocus);
  }
}

void OnFirstShow(TControl::TImpl& impl) {
  if (impl.form->shown) {
    return;
  }
  impl.form->shown = true;
  TForm* form = FormOf(impl);
  Dispatch(form->OnActivate, form);
}

void OnClose(HWND window) {
  // The window only hides; its owner destroys it. The main form's closing ends the loop.
  ShowWindow(window, SW_HIDE);
  if (IsMainForm(window)) {
    PostQuitMessage(0);
  }
}

void OnDpiChanged(HWND window, TControl::TImpl& impl, UINT dpi, const RECT& suggested) {
  impl.form->dpi = dpi;
  RelayoutForm(*FormOf(impl));
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateScrolling(window, impl);
}

LRESULT HandleFormMessage(HWND window, TControl::TImpl& impl, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      UpdateScrolling(window, impl);
      return 0;
    case WM_HSCROLL:
      OnScroll(window, impl, SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      OnScroll(window, impl, SB_VERT, LOWORD(wParam));
      return 0;
    case WM_ACTIVATE:
      OnActivate(window, impl, LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_SETFOCUS:
      OnActivate(window, impl, true);
      return 0;
    case WM_SHOWWINDOW:
      if (wParam != FALSE) {
        OnFirstShow(impl);
      }
      break;
    case WM_CLOSE:
      OnClose(window);
      return 0;
    case WM_SYSCOMMAND:
      // The main form minimises with the application, whose task bar button stays.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && IsMainForm(window) && applicationWindow != nullptr) {
        MinimizeWithApplication();
        return 0;
      }
      break;
    case WM_COMMAND:
      // IDOK and IDCANCEL from the dialog navigation: no button is the default or cancel one.
      return 0;
    case WM_SETCURSOR:
      if (SetWaitCursor()) {
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      OnDpiChanged(window, impl, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TControl::TImpl* impl = ImplOf(window);
  if (impl == nullptr || !impl->form) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return HandleFormMessage(window, *impl, message, wParam, lParam);
  } catch (...) {
    // Nothing unwinds through the system's frames; the failure is shown like a handler's.
    Dispatch([](TObject*) { throw; }, nullptr);
    return 0;
  }
}

// --- the application window: the task bar button ----------------------------------------------

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* main = Application().MainForm();
  const HWND mainWindow = main != nullptr ? WindowOf(*main) : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // Activated from the task bar: the main form (or the box over it) takes over.
      if (LOWORD(wParam) != WA_INACTIVE && mainWindow != nullptr && IsIconic(window) == FALSE &&
          IsWindowVisible(mainWindow) != FALSE) {
        SetActiveWindow(GetLastActivePopup(mainWindow));
      }
      return 0;
    case WM_CLOSE:
      if (mainWindow != nullptr) {
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_SIZE:
      // Restored from the task bar: the main form shows again, active.
      if (wParam == SIZE_RESTORED && hiddenWithApplication != nullptr) {
        const HWND form = std::exchange(hiddenWithApplication, nullptr);
        ShowWindow(form, SW_SHOW);
        SetActiveWindow(GetLastActivePopup(form));
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

void RegisterWindowClasses(HINSTANCE instance) {
  static bool registered = false;
  if (registered) {
    return;
  }
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const auto background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  WNDCLASSEXW classes[] = {
      {sizeof(WNDCLASSEXW), 0, &ApplicationProc, 0, 0, instance, nullptr, arrow, background,
       nullptr, ApplicationClass, nullptr},
      {sizeof(WNDCLASSEXW), CS_DBLCLKS, &FormProc, 0, 0, instance, nullptr, arrow, background,
       nullptr, FormClass, nullptr},
      {sizeof(WNDCLASSEXW), CS_DBLCLKS, &ClientProc, 0, 0, instance, nullptr, arrow, nullptr,
       nullptr, ClientClass, nullptr},
  };
  for (const WNDCLASSEXW& windowClass : classes) {
    if (RegisterClassExW(&windowClass) == 0) {
      throw std::runtime_error("Cannot register the window classes");
    }
  }
  registered = true;
}

void ForwardGroupNotifications(HWND groupBox) { SetWindowSubclass(groupBox, &GroupProc, 0, 0); }

HWND ApplicationWindow() noexcept { return applicationWindow; }

void MinimizeWithApplication() {
  // Only the task bar button stays.
  TForm* main = Application().MainForm();
  if (main != nullptr && IsWindowVisible(WindowOf(*main)) != FALSE) {
    hiddenWithApplication = WindowOf(*main);
    ShowWindow(hiddenWithApplication, SW_HIDE);
  }
  ShowWindow(applicationWindow, SW_MINIMIZE);
}

void SetApplicationWindow(HWND window) noexcept { applicationWindow = window; }

void SetWindowIcons(HICON large, HICON small) noexcept {
  largeIcon = large;
  smallIcon = small;
}

void ApplyWindowIcons(HWND window) noexcept {
  if (largeIcon != nullptr) {
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon));
  }
  if (smallIcon != nullptr) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  }
}

namespace {

bool IsFormWindow(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return std::wstring_view(name) == FormClass;
}

}  // namespace

void ProcessMessage(MSG& message) {
  // Enter on a focused button presses it; in the path field it starts nothing.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    TControl::TImpl* impl = ImplOf(message.hwnd);
    if (impl != nullptr && impl->kind == TKind::Button) {
      SendMessageW(message.hwnd, BM_CLICK, 0, 0);
      return;
    }
  }
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && IsFormWindow(root) && IsDialogMessageW(root, &message) != FALSE) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace vcl::win32
