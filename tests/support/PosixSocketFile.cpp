// Makes the socket entries that tests put where a walk expects files.
#include "PosixSocketFile.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

void MakeSocketFile(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) {
    throw std::runtime_error("too long for a socket's address: " + name);
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool bound = server >= 0 && ::bind(server, reinterpret_cast<const sockaddr*>(&address),
                                           sizeof address) == 0;
  if (server >= 0) {
    ::close(server);
  }
  if (!bound) {
    throw std::runtime_error("cannot make the socket " + name);
  }
}
