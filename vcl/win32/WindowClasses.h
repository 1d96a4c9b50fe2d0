// The window classes of the Win32 implementation and their window procedures: the application's
// hidden owner window (its title is the task bar's text), the form's frame and the client panel
// that holds the controls. Each message goes to a named function; a failure never leaves a
// window procedure.
#pragma once

#include <windows.h>

namespace vcl::win32 {

inline constexpr const wchar_t* ApplicationClass = L"vcl.Application";
inline constexpr const wchar_t* FormClass = L"vcl.Form";
inline constexpr const wchar_t* ClientClass = L"vcl.Client";

// Registers the classes once per process.
void RegisterWindowClasses(HINSTANCE instance);

// The program's icon, given to every window created from now on; nullptr: the system's.
void SetWindowIcons(HICON large, HICON small) noexcept;
void ApplyWindowIcons(HWND window) noexcept;

// Makes a group box pass its children's notifications and colour requests on to the panel.
void ForwardGroupNotifications(HWND groupBox);

// The owner of every form: the window whose title the task bar shows; nullptr before the
// application object exists.
HWND ApplicationWindow() noexcept;
void SetApplicationWindow(HWND window) noexcept;

// Minimises the application: the main form hides and comes back when the application is restored
// from its task bar button.
void MinimizeWithApplication();

// Hands one message of the loop on: Enter on a focused button presses it, the dialog-style
// navigation (Tab, Shift+Tab, Space on a button) takes the keys of a form, the rest is dispatched.
void ProcessMessage(MSG& message);

}  // namespace vcl::win32
