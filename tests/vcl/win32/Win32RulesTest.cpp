// The Win32 implementation's own rules: the starter's show command, UTF-8 at the system's
// edge, and the application-wide cursor as the system shows it.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "vcl/TScreen.h"
#include "vcl/win32/Utf16.h"
#include "vcl/win32/Win32Application.h"

namespace {

TEST(Win32ShowCommandTest, MaximisedAndMinimisedAsTheStarterAsks) {
  using vcl::TShowCommand;
  const std::pair<WORD, TShowCommand> rows[] = {
      {SW_SHOWNORMAL, TShowCommand::Normal},       {SW_SHOW, TShowCommand::Normal},
      {SW_SHOWDEFAULT, TShowCommand::Normal},      {SW_SHOWNOACTIVATE, TShowCommand::Normal},
      {SW_SHOWMAXIMIZED, TShowCommand::Maximized}, {SW_SHOWMINIMIZED, TShowCommand::Minimized},
      {SW_MINIMIZE, TShowCommand::Minimized},      {SW_SHOWMINNOACTIVE, TShowCommand::Minimized},
      {SW_FORCEMINIMIZE, TShowCommand::Minimized},
  };
  for (const auto& [showWindow, command] : rows) {
    EXPECT_EQ(vcl::win32::ShowCommandOf(showWindow), command) << "SW_ value " << showWindow;
  }
}

TEST(Win32TextTest, Utf8AndUtf16RoundTripAndInvalidUtf8IsRefused) {
  const std::string czech = "výkres č. 1 – ŘÍZENÍ 𝄞.dwg";
  EXPECT_EQ(vcl::win32::ToUtf8(vcl::win32::ToUtf16(czech)), czech);
  EXPECT_EQ(vcl::win32::ToUtf16("ř"), std::wstring(1, L'\u0159'));
  EXPECT_THROW(vcl::win32::ToUtf16("a\xC3"), std::invalid_argument);
  EXPECT_THROW(vcl::win32::ToUtf16("\xFF"), std::invalid_argument);
}

TEST(Win32ProgramFileTest, IsTheRunningProgram) {
  const std::string name = vcl::win32::ProgramFileName();
  EXPECT_NE(name.find("vcl_win32_test"), std::string::npos) << name;
}

// The hourglass shows at once, and the cursor before it comes back on every way out.
TEST(Win32CursorTest, GuardSetsTheWaitCursorAndPutsTheOneBeforeBack) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  try {
    const vcl::TCursorGuard hourGlass(vcl::crHourGlass);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

}  // namespace
