// Files opened for reading only when they are regular files. A FIFO, a
// device or a socket would block the reader for ever or feed it without end,
// so it is refused before it is opened, and again on the opened file (the
// path may have changed in between). Links are followed: a link to a regular
// file is read, a link to anything else is refused as its target would be.
// Names are UTF-8 (UTF-16 at the Windows calls).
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

  // The size the opened file had, in bytes.
  std::uint64_t size() const { return m_size; }
  // Up to n bytes from offset into out; gives how many (fewer only at the
  // end). Safe to call from several threads at once. Throws OpenError when
  // the file cannot be read.
  std::size_t readAt(std::uint64_t offset, std::size_t n, void* out) const;

 private:
  std::intptr_t m_native = -1;  // the descriptor (POSIX) or HANDLE (Windows); -1 for none
  std::uint64_t m_size = 0;
};

// Whether the two paths name one existing file or folder (links followed).
// False when either cannot be examined or is neither (a FIFO, a device).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace ratedesk
