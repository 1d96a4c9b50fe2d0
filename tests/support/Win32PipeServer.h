// A named pipe served by a thread of the test: what a program on the other end would send.
#pragma once

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

// How the server ends the stream once it has written: by closing its end, or by disconnecting
// the client first, as a server that goes on to serve the next client does.
enum class PipeEnd { Closed, Disconnected };

// Serves the pipe `name` to one client: writes `pieces` one by one, then ends as `end` says.
class PipeServer {
 public:
  PipeServer(const std::wstring& name, std::vector<std::string> pieces,
             PipeEnd end = PipeEnd::Closed);
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;
  // Waits for the server to end; one that no client reached is ended by a client that reads
  // nothing.
  ~PipeServer();

  [[nodiscard]] bool Serving() const { return pipe_ != INVALID_HANDLE_VALUE; }

 private:
  std::wstring name_;
  HANDLE pipe_;
  std::thread writer_;
};
