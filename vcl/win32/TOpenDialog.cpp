// The open-file dialog on GetOpenFileNameW, Explorer style.
#include "vcl/TOpenDialog.h"

#include <windows.h>
// Built on the declarations above.
#include <commdlg.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/win32/Utf16.h"

namespace vcl {

namespace {

// Room for a path far longer than MAX_PATH: the longest that Windows handles.
constexpr std::size_t FileBufferLength = 32768;

// "description\0patterns\0...\0\0", as the dialog takes its filter.
std::wstring SystemFilter(const std::vector<TFilterEntry>& entries) {
  std::wstring filter;
  for (const TFilterEntry& entry : entries) {
    filter += win32::ToUtf16(entry.description);
    filter += L'\0';
    filter += win32::ToUtf16(entry.patterns);
    filter += L'\0';
  }
  filter += L'\0';
  return filter;
}

// What a seam's answer is told of the dialog: read back from the request made to the system.
TOpenDialogShown Describe(const OPENFILENAMEW& request) {
  TOpenDialogShown shown{};
  shown.title = win32::ToUtf8(request.lpstrTitle);
  for (const wchar_t* part = request.lpstrFilter; *part != L'\0';) {
    const std::wstring description = part;
    part += description.size() + 1;
    const std::wstring patterns = part;
    part += patterns.size() + 1;
    shown.filter.push_back({win32::ToUtf8(description), win32::ToUtf8(patterns)});
  }
  shown.filterIndex = static_cast<int>(request.nFilterIndex);
  shown.fileName = win32::ToUtf8(request.lpstrFile);
  shown.defaultExt = request.lpstrDefExt != nullptr ? win32::ToUtf8(request.lpstrDefExt) : "";
  shown.hidesReadOnly = (request.Flags & OFN_HIDEREADONLY) != 0;
  shown.fileMustExist = (request.Flags & OFN_FILEMUSTEXIST) != 0;
  shown.sizable = (request.Flags & OFN_ENABLESIZING) != 0;
  return shown;
}

}  // namespace

bool TOpenDialog::Execute() {
  const std::wstring title = win32::ToUtf16(Title);
  const std::wstring filter = SystemFilter(FilterEntries());
  const std::wstring defaultExt = win32::ToUtf16(DefaultExt);
  std::vector<wchar_t> file(FileBufferLength, L'\0');
  win32::ToUtf16(FileName).copy(file.data(), file.size() - 1);

  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = GetActiveWindow();
  request.lpstrFilter = filter.c_str();
  request.nFilterIndex = static_cast<DWORD>(FilterIndex);
  request.lpstrFile = file.data();
  request.nMaxFile = static_cast<DWORD>(file.size());
  request.lpstrTitle = title.c_str();
  request.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  // Nothing is added to the user's recent documents: the tool leaves no trace of its use. The
  // process's current folder stays where it was, so that a relative path names the same file
  // after browsing as before.
  request.Flags = OFN_EXPLORER | OFN_DONTADDTORECENT | OFN_NOCHANGEDIR;
  if ((Options & ofHideReadOnly) != 0) {
    request.Flags |= OFN_HIDEREADONLY;
  }
  if ((Options & ofFileMustExist) != 0) {
    request.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  }
  if ((Options & ofEnableSizing) != 0) {
    request.Flags |= OFN_ENABLESIZING;
  }

  std::optional<TOpenDialogChoice> chosen;
  if (const TAnswer answer = TakeNextAnswer()) {
    chosen = answer(Describe(request));
  } else if (GetOpenFileNameW(&request) != FALSE) {
    chosen = TOpenDialogChoice{win32::ToUtf8(file.data()), static_cast<int>(request.nFilterIndex)};
  } else if (const DWORD failure = CommDlgExtendedError(); failure != 0) {
    throw std::runtime_error("The file dialog failed with code " + std::to_string(failure));
  }
  if (!chosen) {
    return false;
  }
  FileName = chosen->fileName;
  FilterIndex = chosen->filterIndex;
  return true;
}

}  // namespace vcl
