/*
 * Gives the tests scratch folders, hand-made workbook packages, runs of the command line program
 * and of Python scripts, and a plain text form in which cells are compared with golden files. That
 * form has two variants: a book in memory is described with its red marks, booleans and errors,
 * while a sheet read from a file starts with a line on its size and date system. goldenAsRead
 * turns the first variant into the second, so one golden text can check both a book and the file
 * saved from it. The helpers that start programs build a shell line, pass paths through shellQuote
 * and keep their files in a ScratchDir that goes when they return.
 */
#include "tests/support/test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

#include <zip.h>

#include "sheets/sheet.h"
#include "sheets/workbook.h"
#include "sheets/writing/output_book.h"
#include "sheets/xlsx/zip_handles.h"

namespace ratedesk::test {

ScratchDir::ScratchDir() {
  std::random_device rd;
  const auto base = std::filesystem::path(RATEDESK_BINARY_DIR) / "scratch";
  std::filesystem::create_directories(base);
  for (;;) {
    m_path = base / ("t" + std::to_string(rd()));
    // create_directory gives false for a folder that already exists, so a name another test
    // process has taken leads to a new draw; an error such as a missing permission throws and ends
    // the loop.
    if (std::filesystem::create_directory(m_path)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test process; what could not be removed stays behind.
  std::filesystem::remove_all(m_path, ec);
}

// Forward slashes on Windows too; nativePath turns them round where cmd.exe needs it.
std::string ScratchDir::file(const std::string& name) const { return (m_path / name).generic_string(); }

std::string sourcePath(const std::string& relative) {
  return (std::filesystem::path(RATEDESK_SOURCE_DIR) / relative).generic_string();
}

// `sheet` is the raw XML of the worksheet and goes in unescaped, so a test can write content no
// ordinary writer would. The ASSERTs leave only this function: a caller that depends on the file
// must check for a fatal failure itself.
void writeSheetPackage(const std::string& path, const std::string& sheet) {
  int error = 0;
  ZipArchive archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  ASSERT_NE(archive, nullptr);
  // The parts form a chain: the package relationships lead to xl/workbook.xml, whose sheet names
  // rId1, which the workbook's own relationships resolve to worksheets/sheet1.xml. An id or target
  // changed in one must change in the other.
  static const std::string kRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  static const std::string kWorkbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Bomb\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  static const std::string kWorkbookRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>";
  const std::pair<const char*, const std::string*> parts[] = {{"_rels/.rels", &kRels},
                                                              {"xl/workbook.xml", &kWorkbook},
                                                              {"xl/_rels/workbook.xml.rels", &kWorkbookRels},
                                                              {"xl/worksheets/sheet1.xml", &sheet}};
  for (const auto& [name, data] : parts) {
    ASSERT_TRUE(addZipEntry(archive.get(), name, *data, ZIP_FL_OVERWRITE));
  }
  // libzip writes the archive out when it is closed, so a full disk or a bad path may show only
  // here.
  ASSERT_TRUE(closeZipArchive(archive));
}

#ifdef _WIN32
// cmd.exe passes a quoted word on as it is; the program's C runtime then
// takes backslashes before a quote as escapes.
std::string shellQuote(const std::string& text) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      // Backslashes before a quote are doubled and one more escapes the quote: with one in the
      // text, 1 * 2 + 1 = 3 are written, which the program reads as one backslash and a plain
      // quote.
      out.append(backslashes * 2 + 1, '\\');
      backslashes = 0;
    } else {
      // Before any other character backslashes mean themselves, so the held-back ones go out
      // unchanged.
      out.append(backslashes, '\\');
      backslashes = 0;
    }
    if (c != '\\') out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}
#else
std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote added
      // and the word reopened: it's becomes 'it'\''s'. An empty text gives '', still a word of its
      // own.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}
#endif

// A file that cannot be opened gives "", just as an empty one does. Binary mode keeps line breaks
// as they are on disk.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order; sorting makes the list comparable. Names of subfolders
  // are in it too.
  std::sort(names.begin(), names.end());
  return names;
}

std::string saveSheet(const std::string& path, const std::vector<SavedCell>& cells) {
  OutputBook book;
  for (const SavedCell& cell : cells) book.set(cell.row, cell.col, cell.value);
  book.save(path);
  return path;
}

// Rows and columns count from 1, so values[0] lands in row 1 of the first column.
std::string saveColumnA(const std::string& path, const std::vector<Value>& values) {
  std::vector<SavedCell> cells;
  for (std::size_t i = 0; i < values.size(); ++i) cells.push_back({i + 1, 1, values[i]});
  return saveSheet(path, cells);
}

std::vector<GoldenCase> goldenCases(const std::string& goldenFolder) {
  std::vector<GoldenCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath(goldenFolder))) {
    if (entry.is_directory()) cases.push_back({entry.path().filename().string(), entry.path().generic_string()});
  }
  std::sort(cases.begin(), cases.end(), [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

// Splits the text after its first failure line, which stays in the first part: "a\nfailure X\nb\n"
// gives "a\nfailure X\n", true and "b\n". The line must be "failure" alone or go on after a space,
// so "failures" does not count.
GoldenCheck goldenCheck(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    // The last line may lack its line break: find then gives npos, and the text's size takes its
    // place. The cap on `after` below keeps substr in range for the same reason.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    if (line == "failure" || line.starts_with("failure ")) {
      const std::size_t after = std::min(end + 1, text.size());
      return {text.substr(0, after), true, text.substr(after)};
    }
    at = end + 1;
  }
  return {text, false, ""};
}

// GoogleTest takes only letters, digits and underscores in such a name, so golden folders must be
// named with these alone.
std::string goldenCaseName(const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; }

// GoogleTest finds this by argument lookup and prints the name instead of the bytes of the struct.
void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

#ifdef _WIN32
std::string runPython(const std::string&, const std::string&) {
  // Wine runs no Linux program to the end of its output; the oracles run in
  // the Linux build's tests.
  ADD_FAILURE() << "the python oracles run on Linux only";
  return {};
}
#else
// `args` reaches the shell as it stands, so the caller quotes its words. Standard error is mixed
// into the output, which makes a traceback part of the failure message; a script that warns and
// still exits with 0 has the warning in its result.
std::string runPython(const std::string& script, const std::string& args) {
  ScratchDir dir;
  const std::string scriptPath = dir.file("script.py");
  {
    // The inner block closes the stream, and so flushes the script to disk, before python3 opens
    // it.
    std::ofstream out(scriptPath);
    out << script;
  }
  // The oracles share the golden form's helpers in tests/support.
  const std::string command = "PYTHONPATH=" + shellQuote(sourcePath("tests/support")) + " /usr/bin/python3 " +
                              shellQuote(scriptPath) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start python3";
    return {};
  }
  std::string output;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) output.append(buf.data(), n);
  // pclose gives a wait status, not an exit code; a shell ended by a signal counts as a failure
  // too.
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "python3 failed:\n" << output;
    return {};
  }
  return output;
}
#endif

namespace {
#ifdef _WIN32
// A path of this machine in the form cmd.exe takes ("\\" between the parts).
std::string nativePath(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }
#endif
}  // namespace

// `words` is shell text, already quoted where needed. With a `stdoutPath` the output goes there
// and `out` stays empty; a relative one is taken from `workingDir`, as the cd comes first in the
// line.
CliRun runCliWords(const std::string& words, const std::string& workingDir, const std::string& prefix,
                   const std::string& stdoutPath) {
  ScratchDir streams;
  std::string command;
#ifdef _WIN32
  // cmd.exe runs the line; the quotes around all of it are its own, which it
  // takes off before it reads the line.
  if (!workingDir.empty()) command = "cd /d " + shellQuote(nativePath(workingDir)) + " && ";
  // A prefix "env NAME=VALUE..." sets the variables for the run; no other
  // prefix has a meaning here.
  std::istringstream prefixWords(prefix);
  std::string word;
  // An empty prefix yields no word and passes. Words are split at white space, so a value here
  // cannot hold a space.
  if (prefixWords >> word && word != "env") ADD_FAILURE() << "a command prefix is a POSIX shell's: " << prefix;
  while (prefixWords >> word) {
    if (word.find('=') == std::string::npos || word[0] == '-') {
      ADD_FAILURE() << "env in a command prefix takes NAME=VALUE words only: " << prefix;
      break;
    }
    // The quotes enclose name and value together; without them cmd.exe would take the space before
    // && into the value.
    command += "set \"" + word + "\" && ";
  }
  command += shellQuote(nativePath(std::string(RATEDESK_RUNTIME_DIR) + "/ratedesk-cli.exe")) + " " + words + " >" +
             shellQuote(nativePath(stdoutPath.empty() ? streams.file("out.txt") : stdoutPath)) + " 2>" +
             shellQuote(nativePath(streams.file("err.txt")));
  command = "\"" + command + "\"";
  const int status = std::system(command.c_str());
  CliRun run;
  run.exitCode = status;
#else
  if (!workingDir.empty()) command = "cd " + shellQuote(workingDir) + " && ";
  command += prefix + " " + shellQuote(std::string(RATEDESK_RUNTIME_DIR) + "/ratedesk-cli") + " " + words + " >" +
             shellQuote(stdoutPath.empty() ? streams.file("out.txt") : stdoutPath) + " 2>" +
             shellQuote(streams.file("err.txt"));
  const int status = std::system(command.c_str());
  CliRun run;
  // std::system gives the wait status of the shell; -1 stands for a shell that did not exit by
  // itself.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  run.out = readFile(streams.file("out.txt"));
  run.err = readFile(streams.file("err.txt"));
  return run;
}

CliRun runCli(const std::vector<std::string>& args, const std::string& workingDir, const std::string& prefix) {
  std::string words;
  // Quoting each argument brings spaces, quotes and empty arguments to the program as they were
  // given.
  for (const std::string& arg : args) words += " " + shellQuote(arg);
  return runCliWords(words, workingDir, prefix);
}

// Takes positions counted from 1 and hands cellName ones counted from 0; a 0 here would wrap round
// to the largest std::size_t.
std::string cellRef(std::size_t row, std::size_t col) { return cellName(row - 1, col - 1); }

namespace {

// Escapes line breaks and control characters so that a cell stays on one line of the golden form:
// byte 0x07 becomes \x07.
std::string quotedText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative and be
        // escaped, while UTF-8 text is to stay readable.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

// The kind comes first and text is quoted, so the text "5" and the number 5 differ in a golden
// file.
std::string describe(const Value& value) {
  switch (value.kind()) {
    case CellKind::Empty: return "empty";
    case CellKind::Text: return "text " + quotedText(value.text());
    case CellKind::Number: return "number " + numberText(value.number());
    case CellKind::Boolean: return "boolean " + std::to_string(static_cast<long long>(value.number()));
    case CellKind::Error:
      if (!value.isUsable()) return "error " + quotedText(value.errorText());  // an error without a code
      return "error " + std::to_string(static_cast<long long>(value.number()));
  }
  return "empty";
}

std::string describe(const Sheet& sheet) {
  std::string out = "rows " + std::to_string(sheet.rows()) + " cols " + std::to_string(sheet.cols()) + " date1904 " +
                    (sheet.dateSystem() == DateSystem::D1904 ? "1" : "0") + "\n";
  sheet.forEachCell([&](std::size_t r, std::size_t c, const CellView&) {
    // forEachCell counts from 0, cellRef from 1.
    out += cellRef(r + 1, c + 1) + " " + describe(sheet.at(r, c)) + "\n";
  });
  return out;
}

std::string describe(const OutputBook& book) {
  std::string out;
  for (std::size_t r = 1; r <= book.rows(); ++r) {
    for (std::size_t c = 1;; ++c) {
      const auto cell = book.find(r, c);
      // The row ends at the first column for which the book gives no cell; a blank cell does not
      // end it.
      if (!cell) break;
      // A blank counts only for its colour: a red one is listed as "B2 empty red", a plain one
      // left out.
      if (cell->value.isEmpty() && !cell->red) continue;
      out += cellRef(r, c) + " " + (cell->value.isEmpty() ? std::string("empty") : describe(cell->value));
      if (cell->red) out += " red";
      out += "\n";
    }
  }
  return out;
}

// Reads the file back, so the result compares with goldenAsRead's form, not with that of
// describe(OutputBook).
std::string describeSavedBook(const std::string& path) { return describe(openFirstSheet(path)); }

std::string goldenAsRead(const std::string& goldenCells) {
  std::istringstream lines(goldenCells);
  std::string cells;
  std::size_t rows = 0;
  std::size_t cols = 0;
  for (std::string line; std::getline(lines, line);) {
    // Text cells end in a quote, so a text such as "is red" is not mistaken for the mark.
    if (line.ends_with(" red")) line.resize(line.size() - 4);
    const std::size_t space = line.find(' ');
    const std::string ref = line.substr(0, space);
    const std::string cell = line.substr(space + 1);
    // Skipped before the size is taken, so a red blank at the edge does not widen the sheet.
    if (cell == "empty") continue;  // a red blank: formatted, no value
    for (const std::string kind : {"boolean ", "error "}) {
      // In the form as read, booleans and errors are numbers. An error needs its code here:
      // std::stod throws on a quoted text.
      if (cell.starts_with(kind)) line = ref + " " + describe(Value::number(std::stod(cell.substr(kind.size()))));
    }
    const std::size_t digits = ref.find_first_of("0123456789");
    std::size_t col = 0;
    // Column letters are digits in base 26 with A as 1: AB gives 1, then 1 * 26 + 2 = 28. Capitals
    // only.
    for (std::size_t i = 0; i < digits; ++i) col = col * 26 + static_cast<std::size_t>(ref[i] - 'A' + 1);
    rows = std::max(rows, static_cast<std::size_t>(std::stoul(ref.substr(digits))));
    cols = std::max(cols, col);
    cells += line + "\n";
  }
  return "rows " + std::to_string(rows) + " cols " + std::to_string(cols) + " date1904 0\n" + cells;
}

std::string describeAsRead(const OutputBook& book) { return goldenAsRead(describe(book)); }

// Gives the lines between "[name]" and the next line that starts with "[", so no content line may
// start with one. A section that is there but empty gives "" without a failure; sections of the
// same name are joined.
std::string goldenSection(const std::string& expected, const std::string& name) {
  std::istringstream lines(expected);
  std::string out;
  bool found = false;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) {
      inside = line == "[" + name + "]";
      found = found || inside;
    } else if (inside) {
      out += line + "\n";
    }
  }
  if (!found) ADD_FAILURE() << "no section [" << name << "] in the golden expectation";
  return out;
}

// Tells the dynamic type behind the reference; the first match wins, so a type derived from
// another listed one has to be tested before it.
std::string failureName(const Failure& e) {
  if (dynamic_cast<const OpenError*>(&e) != nullptr) return "OpenError";
  if (dynamic_cast<const SheetError*>(&e) != nullptr) return "SheetError";
  if (dynamic_cast<const SaveError*>(&e) != nullptr) return "SaveError";
  return "Failure";
}

}  // namespace ratedesk::test
