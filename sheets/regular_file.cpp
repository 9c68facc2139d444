#include "sheets/regular_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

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
  m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (m_fd < 0) throw OpenError(std::string("it cannot be opened: ") + std::strerror(errno));
  std::string reason;
  if (::fstat(m_fd, &st) != 0) {
    reason = std::string("it cannot be examined: ") + std::strerror(errno);
  } else {
    reason = notRegular(st.st_mode);
  }
  if (!reason.empty()) {
    ::close(m_fd);
    throw OpenError(reason);
  }
  m_size = static_cast<std::uint64_t>(st.st_size);
  // Reads of a regular file never block; clear the flag all the same.
  const int flags = ::fcntl(m_fd, F_GETFL);
  if (flags >= 0) ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
}

RegularFile::~RegularFile() {
  if (m_fd >= 0) ::close(m_fd);
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::size_t n, void* out) const {
  auto* bytes = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(m_fd, bytes + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw OpenError(std::string("it cannot be read: ") + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

int RegularFile::release() { return std::exchange(m_fd, -1); }

}  // namespace ratedesk
