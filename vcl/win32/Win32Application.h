// The Win32 side of the application object. For the Win32 implementation and its tests only.
#pragma once

#include <windows.h>

#include "vcl/ShowCommand.h"
#include "vcl/TApplication.h"
#include "vcl/win32/Handles.h"

namespace vcl {

struct TApplication::TImpl {
  // The hidden owner of every form: its caption, the title, is the task bar button's text.
  win32::TWindow applicationWindow;
};

namespace win32 {

// The starter's request (STARTUPINFO's show command, as Windows passes nCmdShow) as a window state.
TShowCommand ShowCommandOf(WORD showWindow) noexcept;

// The full name of the running program file, UTF-8.
std::string ProgramFileName();

}  // namespace win32

}  // namespace vcl
