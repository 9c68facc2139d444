#include "sheets/platform/replace_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "sheets/errors.h"
#include "sheets/platform/temporary_names.h"
#include "sheets/text/shown_text.h"

namespace ratedesk {

namespace {

namespace names = temporary_names;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void saveFailure(const std::string& path, const char* what, int err) {
  throw SaveError("cannot save " + quotedPath(path) + ": " + what + ": " + std::strerror(err));
}

// The process's umask, read without changing it where the system tells it
// (umask() can only be read by setting it, which would race with files that
// another thread creates meanwhile).
mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t old = ::umask(0);
  ::umask(old);
  return old;
}

// Writes every piece, gathered a good many at a time, and flushes them to
// the disk; the errno of the first failure, else 0.
int writeAll(int fd, const std::vector<std::string>& pieces) {
  constexpr std::size_t kAtOnce = 512;  // below every system's IOV_MAX
  std::vector<iovec> rest;
  for (std::size_t first = 0; first < pieces.size(); first += kAtOnce) {
    rest.clear();
    for (std::size_t i = first; i < std::min(pieces.size(), first + kAtOnce); ++i) {
      if (!pieces[i].empty()) rest.push_back({const_cast<char*>(pieces[i].data()), pieces[i].size()});
    }
    std::size_t at = 0;
    while (at < rest.size()) {
      const ssize_t n = ::writev(fd, rest.data() + at, static_cast<int>(rest.size() - at));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // Past the pieces written whole, into the one written in part.
      for (auto left = static_cast<std::size_t>(n); left > 0;) {
        const std::size_t taken = std::min(left, rest[at].iov_len);
        rest[at].iov_base = static_cast<char*>(rest[at].iov_base) + taken;
        rest[at].iov_len -= taken;
        left -= taken;
        if (rest[at].iov_len == 0) ++at;
      }
      while (at < rest.size() && rest[at].iov_len == 0) ++at;
    }
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Removes the regular files of our naming scheme, owned by this user, last
// written more than a day ago: what killed saves left. A save in progress is
// never that old. Failures change nothing for the save.
void removeStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!names::isOurs(entry->d_name)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || now - info.st_mtime <= names::kStaleSeconds) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Gives the unnamed file a temporary name in folder; "" when this system
// cannot link an unnamed file (no /proc, for one). Throws SaveError on other
// failures.
std::string linkUnnamed(int fd, const std::string& folder, const std::string& path) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + "/" + names::fresh();
    // AT_EMPTY_PATH needs a capability most users lack; the /proc name works
    // for every owner of the descriptor.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return name;
    if (errno == EEXIST) continue;
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno == EEXIST) continue;
    if (errno == ENOENT || errno == ENOTDIR || errno == EPERM || errno == EXDEV) return {};
    saveFailure(path, "cannot write in its folder", errno);
  }
  saveFailure(path, "cannot write in its folder", EEXIST);
}

// A named temporary holding bytes, flushed; its name. Throws SaveError and
// then leaves nothing.
std::string writeNamed(const std::string& path, const std::string& folder, const std::vector<std::string>& pieces) {
  std::string temporary = folder + "/" + std::string(names::kPrefix) + std::string(names::kSuffixLength, 'X');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) saveFailure(path, "cannot write in its folder", errno);
  // mkstemp makes the file private; give it the mode a new file would get.
  ::fchmod(fd, 0666 & ~processUmask());
  int err = writeAll(fd, pieces);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    saveFailure(path, "cannot write", err);
  }
  return temporary;
}

// The bytes of an open file, from its start.
std::string contentsOf(int fd, const std::string& path) {
  std::string bytes;
  std::array<char, 1 << 16> buffer{};
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) saveFailure(path, "cannot write", errno);
    if (n == 0) return bytes;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace

StagedFile::StagedFile(const std::string& path, const std::vector<std::string>& pieces, Temporary temporary)
    : m_path(path), m_folder(folderOf(path)) {
  if (path.empty()) throw SaveError("cannot save a workbook without a name");
  removeStaleTemporaries(m_folder);
  if (temporary == Temporary::UnnamedWherePossible) {
    m_unnamed = ::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_unnamed < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      saveFailure(path, "cannot write in its folder", errno);
    }
    if (m_unnamed >= 0) {
      if (const int err = writeAll(m_unnamed, pieces)) {
        ::close(m_unnamed);
        m_unnamed = -1;
        saveFailure(path, "cannot write", err);
      }
      return;
    }
  }
  m_temporary = writeNamed(path, m_folder, pieces);
}

StagedFile::~StagedFile() {
  if (m_unnamed >= 0) ::close(m_unnamed);
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

void StagedFile::putInPlace() {
  if (m_unnamed >= 0) {
    // The name lives only from here to the rename: two system calls.
    m_temporary = linkUnnamed(m_unnamed, m_folder, m_path);
    if (m_temporary.empty()) m_temporary = writeNamed(m_path, m_folder, {contentsOf(m_unnamed, m_path)});
  }
  if (m_temporary.empty()) throw SaveError("cannot save " + quotedPath(m_path) + ": it was already saved");
  if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) saveFailure(m_path, "cannot replace", errno);
  m_temporary.clear();
  if (m_unnamed >= 0) {
    ::close(m_unnamed);  // written and flushed already: nothing is lost on a failed close
    m_unnamed = -1;
  }
}

void replaceFile(const std::string& path, std::string_view bytes, Temporary temporary) {
  StagedFile(path, {std::string(bytes)}, temporary).putInPlace();
}

}  // namespace ratedesk
