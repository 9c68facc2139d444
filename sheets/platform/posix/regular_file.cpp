/*
 * Opens a path for reading after checking its type by name and again on the descriptor, then reads
 * it by absolute offset. The constructor either stores an open descriptor or throws with none left
 * open, and the reads and the destructor rely on that. A separate function tells whether two paths
 * lead to the same file or folder.
 */
#include "sheets/platform/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

// Why a file of this mode is no workbook; empty for a regular file.
std::string notRegular(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO (a named pipe), not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  if (S_ISCHR(mode)) return "it is a character device, not a file";
  if (S_ISBLK(mode)) return "it is a block device, not a file";
  return "it is not a regular file";
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
  if (path.empty()) throw OpenError("no file was chosen");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw OpenError(std::string("it cannot be opened: ") + std::strerror(errno));
  if (const std::string reason = notRegular(st.st_mode); !reason.empty()) throw OpenError(reason);
  // O_NONBLOCK: should the path have become a FIFO since, open() must not
  // wait for a writer; fstat() then tells.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw OpenError(std::string("it cannot be opened: ") + std::strerror(errno));
  std::string reason;
  if (::fstat(fd, &st) != 0) {
    reason = std::string("it cannot be examined: ") + std::strerror(errno);
  } else {
    reason = notRegular(st.st_mode);
  }
  // A constructor that throws runs no destructor, so the descriptor must be closed here. The
  // reason was put together earlier, before close() could change errno.
  if (!reason.empty()) {
    ::close(fd);
    throw OpenError(reason);
  }
  // Taken from the opened descriptor, not from the first stat(), which may have seen another file
  // under this path.
  m_size = static_cast<std::uint64_t>(st.st_size);
  // Reads of a regular file never block; clear the flag all the same.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  m_native = fd;
}

RegularFile::~RegularFile() {
  if (m_native >= 0) ::close(static_cast<int>(m_native));
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::size_t n, void* out) const {
  auto* bytes = static_cast<char*>(out);
  std::size_t got = 0;
  // pread may give less than asked, so the loop goes on until n bytes or the end: for n = 100,
  // reads of 60 and 40 return 100, while 60 and then 0 return 60. It leaves the descriptor's file
  // position alone, so concurrent readers do not disturb each other.
  while (got < n) {
    const ssize_t r = ::pread(static_cast<int>(m_native), bytes + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw OpenError(std::string("it cannot be read: ") + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  const auto fileOrFolder = [](mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); };
  if (!fileOrFolder(first.st_mode) || !fileOrFolder(second.st_mode)) return false;
  // Inode numbers are unique only within one file system, so the device must match too.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace ratedesk
