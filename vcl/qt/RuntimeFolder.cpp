// Names the folder Qt falls back to for the user's runtime files, where no session named one.
#include "vcl/qt/RuntimeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

namespace vcl::qt {
namespace {

// The login name of the effective user, or its number where the user database has no entry.
QString UserName() {
  const uid_t user = ::geteuid();
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return QFile::decodeName(found->pw_name);
  }
  return QString::number(user);
}

}  // namespace

RuntimeFolderNamed::RuntimeFolderNamed() {
  const char* const named = std::getenv("XDG_RUNTIME_DIR");
  if (named != nullptr && named[0] != '\0') {
    return;
  }
  const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + UserName();
  ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(folder).constData(), 1);
}

}  // namespace vcl::qt
