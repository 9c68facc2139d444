// The platform module, through its own interface: the same tests run on
// Linux and, in the Windows build, under Wine.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "sheets/errors.h"
#include "sheets/platform/processors.h"
#include "sheets/platform/regular_file.h"
#include "sheets/platform/replace_file.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// A UTF-8 name as the standard library takes it on every system.
fs::path utf8Path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

std::string contentsOf(const std::string& path) {
  const RegularFile file(path);
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  bytes.resize(file.readAt(0, bytes.size(), bytes.data()));
  return bytes;
}

std::string reasonOf(const std::string& path) {
  try {
    RegularFile file(path);
  } catch (const OpenError& e) {
    return e.what();
  }
  return "no OpenError";
}

constexpr Temporary kTemporaries[] = {Temporary::UnnamedWherePossible, Temporary::Named};

TEST(ReplaceFile, AReaderSeesTheWholeOldOrTheWholeNewFileNeverAPartOrNothing) {
  test::ScratchDir dir;
  const std::string path = dir.file("rates.xlsx");
  // Of different sizes, so that a file written in place would show a mix
  // or a short read.
  const std::string first(300 * 1024, 'a');
  const std::string second(200 * 1024, 'b');
  replaceFile(path, first);
  for (const Temporary temporary : kTemporaries) {
    std::atomic<bool> done{false};
    std::string failure;  // the writer's, checked once it is joined
    std::thread writer([&] {
      try {
        for (int i = 0; i < 150; ++i) replaceFile(path, i % 2 == 0 ? second : first, temporary);
      } catch (const SaveError& e) {
        failure = e.what();
      }
      done = true;
    });
    int reads = 0;
    int wrong = 0;
    while (!done || reads == 0) {
      std::string seen;
      try {
        seen = contentsOf(path);
      } catch (const OpenError& e) {
        seen = e.what();
      }
      if (seen != first && seen != second) ++wrong;
      ++reads;
#ifdef _WIN32
      // Where the system cannot replace a file while it is open (Wine; Windows
      // before 10 1709 or off NTFS), a reader that never lets go would hold
      // every save off: the program's reads open, read and close, as here.
      Sleep(1);
#endif
    }
    writer.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{"rates.xlsx"});  // no temporary left
  }
}

TEST(ReplaceFile, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
  test::ScratchDir dir;
  const std::string path = dir.file("kept.xlsx");
  const std::string big(64 * 1024, 'x');
  for (const Temporary temporary : kTemporaries) {
    replaceFile(path, "earlier");
#ifdef _WIN32
    // Held open without leave to delete it: the file cannot be replaced.
    HANDLE held = CreateFileW(fs::path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
      replaceFile(path, big, temporary);
      ADD_FAILURE() << "a file held open was replaced";
    } catch (const SaveError& e) {
      EXPECT_NE(std::string(e.what()).find("it is open in another program, for example Excel"), std::string::npos)
          << e.what();
    }
    CloseHandle(held);
#else
    // A child whose files may not grow past 1 KiB: the write fails half-way,
    // as on a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        replaceFile(path, big, temporary);
      } catch (const SaveError&) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
#endif
    EXPECT_EQ(contentsOf(path), "earlier");
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{"kept.xlsx"});
  }
}

TEST(RegularFile, LinksAreFollowedToWhatTheyName) {
  test::ScratchDir dir;
  replaceFile(dir.file("rates.xlsx"), "the rates");
  fs::create_directory(dir.path() / "folder");
  std::error_code error;
  fs::create_symlink(dir.path() / "rates.xlsx", dir.path() / "to_file.xlsx", error);
  if (error) GTEST_SKIP() << "no links here: " << error.message();
  fs::create_directory_symlink(dir.path() / "folder", dir.path() / "to_folder.xlsx");
  fs::create_symlink(dir.path() / "absent.xlsx", dir.path() / "dangling.xlsx");

  EXPECT_EQ(contentsOf(dir.file("to_file.xlsx")), "the rates");
  EXPECT_TRUE(sameFile(dir.file("to_file.xlsx"), dir.file("rates.xlsx")));
  EXPECT_EQ(reasonOf(dir.file("to_folder.xlsx")), "it is a folder, not a file");
  EXPECT_EQ(reasonOf(dir.file("dangling.xlsx")).rfind("it cannot be opened: ", 0), 0u)
      << reasonOf(dir.file("dangling.xlsx"));
  EXPECT_FALSE(sameFile(dir.file("dangling.xlsx"), dir.file("absent.xlsx")));
  // A replace puts a file in the link's place; the file it named stays.
  replaceFile(dir.file("to_file.xlsx"), "new rates");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "to_file.xlsx"));
  EXPECT_EQ(contentsOf(dir.file("rates.xlsx")), "the rates");
}

TEST(RegularFile, ReadsAtOffsetsFromSeveralThreadsAtOnce) {
  test::ScratchDir dir;
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7 % 251);
  replaceFile(dir.file("bytes.bin"), bytes);
  const RegularFile file(dir.file("bytes.bin"));
  ASSERT_EQ(file.size(), bytes.size());
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      char piece[97];
      for (std::size_t at = static_cast<std::size_t>(t) * 13; at < bytes.size(); at += 389) {
        const std::size_t got = file.readAt(at, sizeof piece, piece);
        if (std::string(piece, got) != bytes.substr(at, sizeof piece)) ++wrong;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  char past[4];
  EXPECT_EQ(file.readAt(bytes.size() + 10, sizeof past, past), 0u);
}

TEST(Names, NonAsciiFileAndFolderNamesAreReadAndReplaced) {
  test::ScratchDir dir;
  const std::string folder = dir.file("Tarifs 2027");
  fs::create_directory(utf8Path(folder));
  const std::string path = folder + "/Itaja\u00ed M\u00e4rz.xlsx";
  for (const Temporary temporary : kTemporaries) {
    replaceFile(path, "first", temporary);
    EXPECT_EQ(contentsOf(path), "first");
    replaceFile(path, "second", temporary);
    EXPECT_EQ(contentsOf(path), "second");
  }
  EXPECT_TRUE(sameFile(path, folder + "/./Itaja\u00ed M\u00e4rz.xlsx"));
  // The name on disk is the UTF-8 one, as the system's own calls see it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(utf8Path(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  EXPECT_EQ(names, std::vector<std::string>{"Itaja\u00ed M\u00e4rz.xlsx"});
}

TEST(Processors, TheCountHonoursTheAffinityMask) {
  const std::size_t all = usableProcessors();
  ASSERT_GE(all, 1u);
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), 0);
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), lowest), 0);
  EXPECT_EQ(usableProcessors(), 1u);
  SetProcessAffinityMask(GetCurrentProcess(), process);
#else
  cpu_set_t original;
  ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(all, static_cast<std::size_t>(CPU_COUNT(&original)));
  // Each processor count the mask can be cut down to, up to three.
  cpu_set_t fewer;
  CPU_ZERO(&fewer);
  std::size_t kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < 3; ++cpu) {
    if (!CPU_ISSET(cpu, &original)) continue;
    CPU_SET(cpu, &fewer);
    ++kept;
    ASSERT_EQ(::sched_setaffinity(0, sizeof fewer, &fewer), 0);
    EXPECT_EQ(usableProcessors(), kept);
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof original, &original), 0);
#endif
  EXPECT_EQ(usableProcessors(), all);
}

}  // namespace
}  // namespace ratedesk
