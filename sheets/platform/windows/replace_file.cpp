#include "sheets/platform/replace_file.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <vector>

#include "sheets/errors.h"
#include "sheets/platform/temporary_names.h"
#include "sheets/platform/windows/wide_text.h"
#include "sheets/text/shown_text.h"

namespace ratedesk {

namespace {

namespace names = temporary_names;

// The folder part of path, ready for a name to be appended: up to and with
// the last "\" or "/", or the drive ("C:"); empty for the working folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

[[noreturn]] void saveFailure(const std::string& path, const char* what, DWORD code) {
  throw SaveError("cannot save " + quotedPath(path) + ": " + what + ": " + windows::errorText(code));
}

std::wstring wideOrRefused(const std::string& name, const std::string& path) {
  auto wide = windows::wide(name);
  if (!wide) throw SaveError("cannot save " + quotedPath(path) + ": its name is not valid UTF-8");
  return std::move(*wide);
}

// Seconds since 1970 of a file time.
std::time_t unixSeconds(const FILETIME& time) {
  constexpr std::uint64_t kTicksPerSecond = 10000000;        // of 100 ns
  constexpr std::uint64_t kFrom1601To1970 = 11644473600ULL;  // seconds
  const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return static_cast<std::time_t>(ticks / kTicksPerSecond) - static_cast<std::time_t>(kFrom1601To1970);
}

// Removes the regular files of our naming scheme last written more than a
// day ago: what killed saves left. Failures change nothing for the save.
void removeStaleTemporaries(const std::string& folder) {
  const auto pattern = windows::wide(folder + std::string(names::kPrefix) + "*");
  if (!pattern) return;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::time_t now = std::time(nullptr);
  do {
    const std::string name = windows::utf8(found.cFileName);
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (!names::isOurs(name) || (found.dwFileAttributes & kNotPlain) != 0) continue;
    if (now - unixSeconds(found.ftLastWriteTime) <= names::kStaleSeconds) continue;
    if (const auto stale = windows::wide(folder + name)) DeleteFileW(stale->c_str());
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

// Writes every piece and flushes the file to the disk; the error code of
// the first failure, else 0.
DWORD writeAll(HANDLE file, const std::vector<std::string>& pieces) {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;  // WriteFile takes a DWORD
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at < piece.size();) {
      const DWORD asked = static_cast<DWORD>(std::min(piece.size() - at, kMostAtOnce));
      DWORD written = 0;
      if (WriteFile(file, piece.data() + at, asked, &written, nullptr) == 0) return GetLastError();
      if (written == 0) return ERROR_WRITE_FAULT;
      at += written;
    }
  }
  return FlushFileBuffers(file) != 0 ? 0 : GetLastError();
}

// Renames from over to, also while to is open in a program that allows its
// deletion (our own readers do): the old file lives on unnamed until it is
// closed, as on POSIX systems. Gives 0 or the error code; ERROR_NOT_SUPPORTED
// where the system or the file system cannot rename that way.
DWORD renameOverOpenFile(const std::wstring& from, const std::wstring& to) {
  // FileRenameInfoEx (Windows 10 1709 on), which mingw-w64's headers hide.
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  const DWORD length = GetFullPathNameW(to.c_str(), 0, nullptr, nullptr);
  if (length == 0) return GetLastError();
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  const DWORD written = GetFullPathNameW(to.c_str(), length, info->FileName, nullptr);
  if (written == 0 || written >= length) return written == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = written * sizeof(wchar_t);
  HANDLE file = CreateFileW(from.c_str(), DELETE | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD code = 0;
  if (SetFileInformationByHandle(file, kRenameInfoEx, info, static_cast<DWORD>(buffer.size())) == 0) {
    code = GetLastError();
    if (code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
        code == ERROR_CALL_NOT_IMPLEMENTED) {
      code = ERROR_NOT_SUPPORTED;
    }
  } else if (FlushFileBuffers(file) == 0) {
    code = 0;  // in place already; the system writes the name out in its own time
  }
  CloseHandle(file);
  return code;
}

}  // namespace

// Windows has no unnamed temporaries: every save writes a named one.
StagedFile::StagedFile(const std::string& path, const std::vector<std::string>& pieces, Temporary)
    : m_path(path), m_folder(folderOf(path)) {
  if (path.empty()) throw SaveError("cannot save a workbook without a name");
  wideOrRefused(path, path);
  removeStaleTemporaries(m_folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = m_folder + names::fresh();
    const std::wstring name = wideOrRefused(temporary, path);
    // Not shared while it is written.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      saveFailure(path, "cannot write in its folder", code);
    }
    DWORD code = writeAll(file, pieces);
    if (CloseHandle(file) == 0 && code == 0) code = GetLastError();
    if (code != 0) {
      DeleteFileW(name.c_str());
      saveFailure(path, "cannot write", code);
    }
    m_temporary = temporary;
    return;
  }
  saveFailure(path, "cannot write in its folder", ERROR_FILE_EXISTS);
}

StagedFile::~StagedFile() {
  if (m_temporary.empty()) return;
  if (const auto name = windows::wide(m_temporary)) DeleteFileW(name->c_str());
}

void StagedFile::putInPlace() {
  if (m_temporary.empty()) throw SaveError("cannot save " + quotedPath(m_path) + ": it was already saved");
  const std::wstring from = wideOrRefused(m_temporary, m_path);
  const std::wstring to = wideOrRefused(m_path, m_path);
  // One step on the same volume; WRITE_THROUGH returns once the rename is on the disk.
  // A file that another program holds open without leave to delete it cannot
  // be replaced: a reader, an indexer or a virus scanner lets go of it within
  // moments, a workbook open in Excel does not.
  constexpr DWORD kPause = 10;    // ms
  constexpr int kAttempts = 200;  // about 2 s in all
  for (int attempt = 1;; ++attempt) {
    DWORD code = renameOverOpenFile(from, to);
    if (code == 0) break;
    if (code == ERROR_NOT_SUPPORTED) {
      if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) break;
      code = GetLastError();
    }
    const bool held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    if (!held) saveFailure(m_path, "cannot replace", code);
    if (attempt == kAttempts) {
      throw SaveError("cannot save " + quotedPath(m_path) +
                      ": it is open in another program, for example Excel, or may not be written over: "
                      "close it and run the job again (" +
                      windows::errorText(code) + ")");
    }
    Sleep(kPause);
  }
  m_temporary.clear();
}

void replaceFile(const std::string& path, std::string_view bytes, Temporary temporary) {
  StagedFile(path, {std::string(bytes)}, temporary).putInPlace();
}

}  // namespace ratedesk
