// A named pipe served by a thread: one client, the pieces written, then closed or disconnected.
#include "Win32PipeServer.h"

#include <utility>

PipeServer::PipeServer(const std::wstring& name, std::vector<std::string> pieces, PipeEnd end)
    : name_(name),
      pipe_(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                               4096, 4096, 0, nullptr)) {
  if (pipe_ == INVALID_HANDLE_VALUE) {
    return;
  }
  writer_ = std::thread([this, end, pieces = std::move(pieces)] {
    if (::ConnectNamedPipe(pipe_, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED) {
      for (const std::string& piece : pieces) {
        DWORD written = 0;
        ::WriteFile(pipe_, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
      }
      ::FlushFileBuffers(pipe_);  // waits until the reader has taken every byte
      if (end == PipeEnd::Disconnected) {
        ::DisconnectNamedPipe(pipe_);
      }
    }
    ::CloseHandle(pipe_);
  });
}

PipeServer::~PipeServer() {
  if (!writer_.joinable()) {
    return;
  }
  const HANDLE client =
      ::CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (client != INVALID_HANDLE_VALUE) {
    ::CloseHandle(client);
  }
  writer_.join();
}
