// Paths that are not regular files: a FIFO would block every reader for ever
// (open() waits for a writer), a device would feed it without end. Each is
// refused at once, with a reason naming the file, by the readers and by every
// command of ratedesk-cli that opens a workbook.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sheets/desk/names.h"
#include "sheets/errors.h"
#include "sheets/platform/regular_file.h"
#include "sheets/workbook.h"
#include "sheets/writing/output_book.h"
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
  const std::vector<std::string> paths = {files.fifo,
                                          files.device,
                                          test::sourcePath("tests/xlsx/golden/truncated_zip/input.xlsx"),
                                          test::sourcePath("tests/xlsx/golden/not_a_zip/input.xlsx"),
                                          test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx"),
                                          test::sourcePath("tests/xlsx/golden/encrypted_package/input.xlsx")};
  const std::size_t before = openDescriptors();
  for (int round = 0; round < 20; ++round) {
    for (const std::string& path : paths) {
      for (const auto& read : std::vector<std::function<void()>>{
               [&] { openFirstSheet(path); }, [&] { readXlsxFirstSheet(path); }, [&] { readXlsFirstSheet(path); }}) {
        try {
          read();
        } catch (const OpenError&) {}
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

// A name holding a newline or an escape sequence is shown with its control
// characters as \xNN: a message stays one line and cannot drive the terminal.
TEST(FileNames, ControlCharactersAreShownEscapedInEveryReason) {
  test::ScratchDir dir;
  const std::string raw = "rates\n\x1b[31mMarch";
  const std::string shown = "rates\\x0A\\x1B[31mMarch";
  const std::string empty = dir.file(raw + ".xlsx");
  std::ofstream(empty).flush();
  const std::string foreign = dir.file(raw + ".foreign.xls");
  std::ofstream(foreign) << "no workbook";
  const std::string cutXls = dir.file(raw + ".cut.xls");
  std::ofstream(cutXls) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << "cut";
  const std::string missing = dir.file(raw + ".missing.xlsx");
  const std::string noFolder = dir.file(raw + "/out.xlsx");
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string quoted;  // the escaped name as the reason must hold it
  };
  const Case cases[] = {
      {"a missing file", [&] { openFirstSheet(missing); }, shown + ".missing.xlsx\""},
      {"an empty file", [&] { openFirstSheet(empty); }, shown + ".xlsx\" is empty"},
      {"foreign content", [&] { openFirstSheet(foreign); }, shown + ".foreign.xls\" is not an Excel workbook"},
      {"a cut compound file", [&] { readXlsFirstSheet(cutXls); }, shown + ".cut.xls\": "},
      {"a cut record stream", [&] { readBiffStreamSheet(cutXls); }, shown + ".cut.xls\": "},
      {"not a package", [&] { readXlsxFirstSheet(foreign); }, shown + ".foreign.xls\": "},
      {"merged cells of an .xls", [&] { mergedRanges(cutXls, "SB Rates"); }, shown + ".cut.xls\" is a legacy"},
      {"a save into a missing folder", [&] { OutputBook().save(noFolder); }, shown + "/out.xlsx\": "},
      {"an old sheet without extension", [&] { outputNames(JobKind::RateDifference, dir.file(raw)); },
       "\"" + shown + "\" has no extension"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = test::failureReason(c.act);
    EXPECT_NE(reason.find(c.quoted), std::string::npos) << reason;
    EXPECT_EQ(reason.find_first_of("\n\x1b"), std::string::npos) << reason;
  }
  // The CLI prints the reason as it is: one line on stderr.
  const test::CliRun run = test::runCli({"convert", "hyundai", missing});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(shown + ".missing.xlsx\""), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(raw), std::string::npos) << run.err;
}

// The size cap of an .xls names the sizes in bytes when the MiB figures
// would read the same ("holds 512 MiB, more than the 512 MiB").
TEST(FileSizes, AFileOverTheCapSaysByHowMuch) {
  test::ScratchDir dir;
  const std::pair<std::uint64_t, std::string> cases[] = {
      {(std::uint64_t{512} << 20) + 1, "holds 536870913 bytes, more than the 536870912 bytes (512 MiB)"},
      {std::uint64_t{600} << 20, "holds 600 MiB, more than the 512 MiB"},
  };
  for (const auto& [size, expected] : cases) {
    SCOPED_TRACE(size);
    const std::string path = dir.file("big.xls");
    { std::ofstream(path, std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8); }
    std::filesystem::resize_file(path, size);  // sparse: no disk is taken
    const std::string reason = test::failureReason([&] { openFirstSheet(path); });
    EXPECT_NE(reason.find(expected), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace ratedesk
