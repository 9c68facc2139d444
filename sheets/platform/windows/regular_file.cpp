#include "sheets/platform/regular_file.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/platform/windows/wide_text.h"

namespace ratedesk {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void failure(const char* what, DWORD code) {
  throw OpenError(std::string(what) + ": " + windows::errorText(code));
}

std::wstring wideOrRefused(const std::string& path) {
  auto name = windows::wide(path);
  if (!name) throw OpenError("it cannot be opened: its name is not valid UTF-8");
  return std::move(*name);
}

// Why a name in the device namespace (\\.\...) is no workbook; empty for
// other names. Such names never reach a file system.
std::string deviceName(std::string_view path) {
  const auto starts = [&](std::string_view a, std::string_view b) {
    return path.starts_with(a) || path.starts_with(b);
  };
  if (!starts("\\\\.\\", "//./")) return {};
  std::string rest(path.substr(4, 5));
  for (char& c : rest) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (rest == "pipe\\" || rest == "pipe/") return "it is a FIFO (a named pipe), not a file";
  return "it is a device, not a file";
}

// Why an opened file is no workbook; empty for a file on a disk.
std::string notRegular(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: return "it is a FIFO (a named pipe), not a file";
    case FILE_TYPE_CHAR: return "it is a character device, not a file";
    default: return "it is not a regular file";
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info) == 0)
    return "it cannot be examined: " + windows::errorText(GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder, not a file";
  return {};
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
  if (path.empty()) throw OpenError("no file was chosen");
  if (const std::string reason = deviceName(path); !reason.empty()) throw OpenError(reason);
  const std::wstring name = wideOrRefused(path);
  // What lies at the name, examined without opening it: a folder cannot be
  // opened for reading at all. Links are followed by the open below, as
  // they are on POSIX systems; the opened file is examined again.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &attributes) == 0) {
    failure("it cannot be opened", GetLastError());
  }
  if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw OpenError("it is a folder, not a file");
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) failure("it cannot be opened", GetLastError());
  std::string reason = notRegular(file);
  LARGE_INTEGER size{};
  if (reason.empty() && GetFileSizeEx(file, &size) == 0) {
    reason = "it cannot be examined: " + windows::errorText(GetLastError());
  }
  if (!reason.empty()) {
    CloseHandle(file);
    throw OpenError(reason);
  }
  m_size = static_cast<std::uint64_t>(size.QuadPart);
  m_native = reinterpret_cast<std::intptr_t>(file);
}

RegularFile::~RegularFile() {
  if (m_native != -1) CloseHandle(reinterpret_cast<HANDLE>(m_native));
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::size_t n, void* out) const {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;  // ReadFile takes a DWORD
  auto* bytes = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < n) {
    const std::uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    const DWORD asked = static_cast<DWORD>(std::min(n - got, kMostAtOnce));
    if (ReadFile(reinterpret_cast<HANDLE>(m_native), bytes + got, asked, &read, &where) == 0) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      failure("it cannot be read", code);
    }
    if (read == 0) break;
    got += read;
  }
  return got;
}

bool sameFile(const std::string& a, const std::string& b) {
  const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const auto name = windows::wide(path);
    if (!name || !deviceName(path).empty()) return false;
    // No access asked for: only what the file is, links followed, folders too.
    HANDLE file = CreateFileW(name->c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!identity(a, first) || !identity(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace ratedesk
