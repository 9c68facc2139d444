// Paths that are not regular files: a FIFO would block every reader for ever
// (open() waits for a writer), a device would feed it without end. Each is
// refused at once, with a reason naming the file, by the readers and by every
// command of ratedesk-cli that opens a workbook.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sheets/errors.h"
#include "sheets/regular_file.h"
#include "sheets/workbook.h"
#include "sheets/xls/biff_stream_reader.h"
#include "sheets/xls/xls_reader.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

std::string reasonOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const OpenError& e) {
    return e.what();
  }
  return "no OpenError";
}

// A folder holding a FIFO "rates.xlsx" and a workbook-named link to the
// character device /dev/zero; a socket in the temporary folder (a socket's
// path must be short).
struct SpecialFiles {
  test::ScratchDir dir;
  std::string fifo = dir.file("rates.xlsx");
  std::string socketPath =
      (std::filesystem::temp_directory_path() / ("ratedesk_" + std::to_string(::getpid()) + ".sock")).string();
  std::string device = dir.file("zero.xls");
  int socketFd = -1;
  SpecialFiles() {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", device);
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ~SpecialFiles() {
    ::close(socketFd);
    std::filesystem::remove(socketPath);
  }
};

TEST(SpecialFiles, EveryReaderRefusesThemBeforeOpening) {
  SpecialFiles files;
  struct Case {
    std::string path;
    std::string kind;
  };
  const std::vector<Case> cases = {{files.fifo, "it is a FIFO (a named pipe), not a file"},
                                   {files.socketPath, "it is a socket, not a file"},
                                   {files.device, "it is a character device, not a file"},
                                   {files.dir.path().string(), "it is a folder, not a file"}};
  for (const Case& c : cases) {
    const std::string quoted = "\"" + c.path + "\"";
    EXPECT_EQ(reasonOf([&] { RegularFile file(c.path); }), c.kind);
    for (const auto& [what, read] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"detectFormat", [&] { detectFormat(c.path); }},
             {"openFirstSheet", [&] { openFirstSheet(c.path); }},
             {"mergedRanges", [&] { mergedRanges(c.path, "SB Rates"); }},
             {"Workbook", [&] { Workbook workbook(c.path); }},
             {"readXlsxFirstSheet", [&] { readXlsxFirstSheet(c.path); }},
             {"readXlsxMergedRanges", [&] { readXlsxMergedRanges(c.path, "SB Rates"); }},
             {"readXlsFirstSheet", [&] { readXlsFirstSheet(c.path); }},
             {"readBiffStreamSheet", [&] { readBiffStreamSheet(c.path); }}}) {
      const std::string reason = reasonOf(read);
      EXPECT_NE(reason.find(quoted), std::string::npos) << what << ": " << reason;
      EXPECT_NE(reason.find(c.kind), std::string::npos) << what << ": " << reason;
    }
  }
}

std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(SpecialFiles, NoReadLeavesADescriptorOpen) {
  // Each file is opened once, checked, and handed to the reader, which owns
  // it from then on, also when it fails.
  SpecialFiles files;
  const std::vector<std::string> paths = {
      files.fifo, files.device, test::sourcePath("tests/xlsx/golden/truncated_zip/input.xlsx"),
      test::sourcePath("tests/xlsx/golden/not_a_zip/input.xlsx"), test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx"),
      test::sourcePath("tests/xlsx/golden/encrypted_package/input.xlsx")};
  const std::size_t before = openDescriptors();
  for (int round = 0; round < 20; ++round) {
    for (const std::string& path : paths) {
      for (const auto& read : std::vector<std::function<void()>>{[&] { openFirstSheet(path); },
                                                                 [&] { readXlsxFirstSheet(path); },
                                                                 [&] { readXlsFirstSheet(path); }}) {
        try {
          read();
        } catch (const OpenError&) {
        }
      }
    }
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST(SpecialFiles, EveryCommandFailsAtOnceNamingTheFile) {
  SpecialFiles files;
  const std::string hsud = test::sourcePath("samples/HSUD_AU_Q2.xlsx");
  const std::string hyundai = test::sourcePath("samples/Hyundai_AUEC_March.xlsx");
  const std::vector<std::vector<std::string>> commands = {
      {"dump", files.fifo},
      {"convert", "hyundai", files.fifo},
      {"convert", "oocl", files.fifo},  // the port table comes first: point it at a real one
      {"convert", "oocl", hyundai, "--port-codes", files.fifo},
      {"convert", "hsud", files.fifo},
      {"convert", "hsud", hsud, "--port-codes", files.fifo},
      {"diff", files.fifo, hyundai},
      {"diff", hyundai, files.fifo},
      {"feed", files.fifo, "--screen", "1366x768", "--dry-run"},
      {"changes", files.fifo, hyundai},
      {"ports", "hsud", files.fifo},
      {"ports", "hsud", hsud, "--port-codes", files.fifo},
      {"dump", files.device},
  };
  for (std::vector<std::string> args : commands) {
    if (args[1] == "oocl" && args.size() == 3) {
      args.push_back("--port-codes");
      args.push_back(test::sourcePath("samples/port_codes.xlsx"));
    }
    // A hang would end in timeout's status 124, not in the job's failure.
    const test::CliRun run = test::runCli(args, {}, "timeout 20");
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(run.exitCode, 1) << shown << run.err;
    const std::string& special = args[0] == "dump" && args[1] == files.device ? files.device : files.fifo;
    EXPECT_NE(run.err.find("\"" + special + "\""), std::string::npos) << shown << run.err;
    EXPECT_NE(run.err.find("not a file"), std::string::npos) << shown << run.err;
  }
}

}  // namespace
}  // namespace ratedesk
