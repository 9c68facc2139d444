// Files opened for reading only when they are regular files. A FIFO, a
// device or a socket would block the reader for ever or feed it without end,
// so it is refused before it is opened, and again on the opened descriptor
// (the path may have changed in between).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ratedesk {

class RegularFile {
 public:
  // Opens path for reading. Throws OpenError with a reason that leaves the
  // path to the caller ("it is a FIFO (a named pipe), not a file"): an empty
  // path, a missing or unreadable file, a folder, or anything but a regular file.
  explicit RegularFile(const std::string& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  int fd() const { return m_fd; }
  // The size the opened file had, in bytes.
  std::uint64_t size() const { return m_size; }
  // Up to n bytes from offset into out; gives how many (fewer only at the
  // end). Throws OpenError when the file cannot be read.
  std::size_t readAt(std::uint64_t offset, std::size_t n, void* out) const;
  // Hands the descriptor over: the caller closes it.
  int release();

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

}  // namespace ratedesk
