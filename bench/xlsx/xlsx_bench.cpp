// Benchmark of the .xlsx reader against the inflate floor, whole processes
// measured in one run:
//   - two generated workbooks: a mixed sheet of 100,000 x 30 cells (a third
//     each shared strings, numbers and inline strings) and a rate sheet of
//     40,000 routes (route texts as inline strings, rates, dates);
//   - the floor: a process of this program that only inflates the same
//     parts, with ISA-L (in pieces, checking the CRC) and with libdeflate
//     (whole, then the CRC), the faster taken;
//   - the read: a process of this program reading the first sheet once
//     (its cells and its peak RSS, VmHWM; its CPU time, all its threads);
//     ratedesk-cli dump of it into /dev/null.
// Each the best of several runs; the ratios to the floor against the targets
// (read at most 3x, dump at most 8x), peak memory against the sheet XML.
// Then the depth curve: `ratedesk-cli dump` of sheets whose elements nest
// 10,000 to 80,000 deep, each element with a prefix and its own namespace
// declaration, against the same depth without them. Prints a list item each
// for the README; exits 1 when a target is missed.
//
//   bench_xlsx [--rows N] [--routes N] [--keep DIR]
//   bench_xlsx --depth        (the depth curve alone)
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "sheets/errors.h"
#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "sheets/xlsx/zip_handles.h"

extern char** environ;

namespace {

constexpr int kCols = 30;
constexpr int kDistinctStrings = 100000;
constexpr int kRepeats = 3;

std::string colLetters(int col) { return ratedesk::columnLetters(static_cast<std::size_t>(col)); }

// A third of the columns hold shared strings, a third numbers with up to 17
// digits, a third inline strings.
std::string sheetXml(int rows) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:" +
      colLetters(kCols - 1) + std::to_string(rows) + "\"/><sheetData>";
  std::vector<std::string> letters;
  for (int c = 0; c < kCols; ++c) letters.push_back(colLetters(c));
  char number[32];
  for (int r = 0; r < rows; ++r) {
    const std::string rowText = std::to_string(r + 1);
    xml += "<row r=\"" + rowText + "\">";
    for (int c = 0; c < kCols; ++c) {
      xml += "<c r=\"" + letters[c] + rowText + "\"";
      if (c % 3 == 0) {
        xml += " t=\"s\"><v>" + std::to_string((r * kCols + c) / 3 % kDistinctStrings) + "</v></c>";
      } else if (c % 3 == 1) {
        const double value = r * 1.25 + c / 7.0;
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        xml += "><v>";
        xml.append(number, end);
        xml += "</v></c>";
      } else {
        xml += " t=\"inlineStr\"><is><t>Route " + std::to_string(r % 977) + " via " + letters[c] + "</t></is></c>";
      }
    }
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

// A rate sheet as carriers send them: a title, a header row and one row a
// route: number, origin and destination names, three container rates (now
// and then "ON REQUEST"), routing, validity dates, remarks; texts inline.
std::string rateSheetXml(int routes) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
      "<row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>RATE SHEET - ASIA TO AUSTRALIA</t></is></c></row>";
  const char* header[] = {"NO.", "POL", "POD", "20'", "40'", "40'HC", "ROUTING", "EFFECTIVE", "EXPIRY", "REMARKS"};
  xml += "<row r=\"3\">";
  for (int c = 0; c < 10; ++c) {
    xml += "<c r=\"" + colLetters(c) + "3\" t=\"inlineStr\"><is><t>" + header[c] + "</t></is></c>";
  }
  xml += "</row>";
  const auto text = [&](int c, const std::string& row, const std::string& value) {
    xml += "<c r=\"" + colLetters(c) + row + "\" s=\"2\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
  };
  const auto number = [&](int c, const std::string& row, double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    xml += "<c r=\"" + colLetters(c) + row + "\" s=\"3\"><v>" + std::string(digits, end) + "</v></c>";
  };
  for (int i = 0; i < routes; ++i) {
    const std::string row = std::to_string(i + 4);
    xml += "<row r=\"" + row + "\" spans=\"1:10\">";
    number(0, row, i + 1);
    text(1, row, "CN" + std::string(1, static_cast<char>('A' + i % 26)) + "SH" + std::to_string(i % 97));
    text(2, row, i % 3 == 0 ? "AUSYD" : i % 3 == 1 ? "AUMEL" : "AUBNE");
    const double base = 800 + 25 * (i % 49);
    number(3, row, base);
    number(4, row, 2 * base - 100);
    if (i % 100 == 7) {
      text(5, row, "ON REQUEST");
    } else {
      number(5, row, 2 * base - 50);
    }
    text(6, row, i % 2 == 0 ? "VIA BUSAN" : "SHANGHAI VIA KAOHSIUNG");
    number(7, row, 45292 + i % 30);
    number(8, row, 45382 + i % 30);
    text(9, row, "Subject to GRI &amp; PSS, " + std::to_string(i % 13) + " free days");
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

std::string sharedStringsXml() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < kDistinctStrings; ++i) xml += "<si><t>Port of call " + std::to_string(i) + "</t></si>";
  return xml + "</sst>";
}

void writePackage(const std::string& path, const std::string& sheet, const std::string& strings) {
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  const std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Rates\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string workbookRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
      "Target=\"sharedStrings.xml\"/></Relationships>";
  int error = 0;
  ratedesk::ZipArchive archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) throw std::runtime_error("cannot create " + path);
  const std::pair<const char*, const std::string*> parts[] = {{"_rels/.rels", &rels},
                                                              {"xl/workbook.xml", &workbook},
                                                              {"xl/_rels/workbook.xml.rels", &workbookRels},
                                                              {"xl/sharedStrings.xml", &strings},
                                                              {"xl/worksheets/sheet1.xml", &sheet}};
  for (const auto& [name, data] : parts) {
    if (!ratedesk::addZipEntry(archive.get(), name, *data, 0)) throw std::runtime_error("cannot add part");
  }
  if (!ratedesk::closeZipArchive(archive)) throw std::runtime_error("cannot write " + path);
}

constexpr const char* kNoStrings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";

// A sheet of one cell whose worksheet then nests `depth` elements: with
// prefixes, each "x:ext" declares a namespace of its own, so that every
// lookup of "x" passes all the declarations above it; without, plain "ext".
std::string nestedSheetXml(int depth, bool prefixed) {
  std::string xml =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
      "<c r=\"A1\"><v>1</v></c></row></sheetData>";
  for (int i = 0; i < depth; ++i) {
    xml += prefixed ? "<x:ext xmlns:d" + std::to_string(i) + "=\"urn:ratedesk:depth:" + std::to_string(i) + "\">"
                    : std::string("<ext>");
  }
  for (int i = 0; i < depth; ++i) xml += prefixed ? "</x:ext>" : "</ext>";
  return xml + "</worksheet>";
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peak RSS of this process in kB, from /proc (VmHWM); rusage would count
// the parent's memory too, since the kernel keeps it across exec.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Child: reads the workbook once; prints "cells peak_rss_kb".
int readMode(const std::string& path) {
  const ratedesk::Sheet sheet = ratedesk::readXlsxFirstSheet(path);
  std::printf("%zu %ld\n", sheet.cellCount(), peakRssKb());
  return 0;
}

// Child: inflates every part of the package with ISA-L, in pieces of 1 MiB
// as the reader takes them, or with libdeflate, whole (it cannot stream);
// either checks the CRC. Prints the bytes inflated.
int inflateMode(const std::string& path, const std::string& engine) {
  int error = 0;
  const ratedesk::ZipArchive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (!archive) throw std::runtime_error("cannot open " + path);
  std::uint64_t total = 0;
  std::vector<char> piece(1 << 20);
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st);
    std::string compressed(st.comp_size, '\0');
    {
      const ratedesk::ZipFile file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED));
      if (!file ||
          zip_fread(file.get(), compressed.data(), compressed.size()) != static_cast<zip_int64_t>(st.comp_size)) {
        throw std::runtime_error("cannot read a part");
      }
    }
    std::uint32_t crc = 0;
    if (engine == "isal") {
      auto state = std::make_unique<inflate_state>();
      isal_inflate_init(state.get());
      state->crc_flag = ISAL_GZIP_NO_HDR;
      state->next_in = reinterpret_cast<std::uint8_t*>(compressed.data());
      state->avail_in = static_cast<std::uint32_t>(compressed.size());
      while (state->block_state != ISAL_BLOCK_FINISH) {
        state->next_out = reinterpret_cast<std::uint8_t*>(piece.data());
        state->avail_out = static_cast<std::uint32_t>(piece.size());
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK) throw std::runtime_error("ISA-L cannot inflate a part");
        total += piece.size() - state->avail_out;
      }
      crc = state->crc;
    } else {
      std::unique_ptr<char[]> whole(new char[st.size]);
      libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
      std::size_t got = 0;
      if (libdeflate_deflate_decompress(inflater, compressed.data(), compressed.size(), whole.get(), st.size, &got) !=
          LIBDEFLATE_SUCCESS) {
        throw std::runtime_error("libdeflate cannot inflate a part");
      }
      libdeflate_free_decompressor(inflater);
      crc = libdeflate_crc32(0, whole.get(), got);
      total += got;
    }
    if (crc != st.crc) throw std::runtime_error("a CRC does not match");
  }
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}

struct ChildResult {
  std::string out;
  double seconds = 0.0;
  double cpuSeconds = 0.0;  // user and system, all its threads
};

// Runs argv with stdout into a pipe; gives its output and its time.
ChildResult runChild(const std::vector<std::string>& args, bool discardOutput) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  }
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + args[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  ChildResult result;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.seconds = secondsSince(start);
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return result;
}

// The bytes the sheet part declares.
double sheetXmlBytes(const std::string& path) {
  int error = 0;
  const ratedesk::ZipArchive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
  zip_stat_t st;
  zip_stat_init(&st);
  if (!archive || zip_stat(archive.get(), "xl/worksheets/sheet1.xml", 0, &st) != 0) {
    throw std::runtime_error("cannot open " + path);
  }
  return static_cast<double>(st.size);
}

// Prints text as one Markdown list item, wrapped at about 78 columns.
void printItem(const std::string& text) {
  std::string line = "-";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    if (line.size() + 1 + word.size() > 78) {
      std::printf("%s\n", line.c_str());
      line = " ";
    }
    line += " " + word;
    at = space == std::string::npos ? text.size() : space + 1;
  }
  std::printf("%s\n", line.c_str());
}

// 100000 as "100,000".
std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b, c);
  return buf;
}

// ratedesk-cli beside this program.
std::string cliPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ratedesk-cli").string();
}

// The depth curve: the CLI's whole run on each nested sheet, best of kRepeats.
void depthCurve(const std::filesystem::path& dir) {
  const std::string cli = cliPath();
  std::string figures;
  double previous = 0.0;
  for (const int depth : {10000, 20000, 40000, 80000}) {
    double seconds[2] = {};
    for (const bool prefixed : {true, false}) {
      const std::string path = (dir / ("nested_" + std::to_string(depth) + (prefixed ? "_ns" : "") + ".xlsx")).string();
      writePackage(path, nestedSheetXml(depth, prefixed),
                   "<sst xmlns=\"http://schemas.openxmlformats.org/"
                   "spreadsheetml/2006/main\"/>");
      double fastest = 1e300;
      for (int i = 0; i < kRepeats; ++i) fastest = std::min(fastest, runChild({cli, "dump", path}, true).seconds);
      seconds[prefixed ? 0 : 1] = fastest;
    }
    if (!figures.empty()) figures += "; ";
    figures +=
        grouped(static_cast<std::size_t>(depth)) + format(" levels %.3f s (plain %.3f s", seconds[0], seconds[1]);
    figures += previous > 0.0 ? format(", x%.2f the level before)", seconds[0] / previous) : std::string(")");
    previous = seconds[0];
  }
  printItem(
      "`bench_xlsx --depth`: `ratedesk-cli dump` of a one-cell sheet whose worksheet then nests elements, "
      "each with the prefix of the main namespace and a namespace declaration of its own, best of " +
      std::to_string(kRepeats) + ": " + figures +
      ". The lookup of a prefix costs the same at any depth, so the time grows with the document, "
      "not with its square.");
}

// What one workbook gave.
struct Figures {
  std::size_t cells = 0;
  double floor = 0;  // the faster inflater's process
  const char* fastest = "";
  double read = 0;     // the reading process
  double readCpu = 0;  // its CPU time, all its threads
  double dump = 0;     // ratedesk-cli dump
  double peakMb = 0;   // of the reading process
  double xmlMb = 0;    // the sheet part, inflated
};

constexpr int kRuns = 5;
constexpr double kMostRead = 3.0;
constexpr double kMostDump = 8.0;

// The fastest run's time; cpu, when asked, the least CPU time of a run.
double bestOf(const std::vector<std::string>& args, std::string* out = nullptr, double* cpu = nullptr) {
  double best = 1e300;
  double leastCpu = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    const ChildResult child = runChild(args, out == nullptr);
    best = std::min(best, child.seconds);
    leastCpu = std::min(leastCpu, child.cpuSeconds);
    if (out != nullptr) *out = child.out;
  }
  if (cpu != nullptr) *cpu = leastCpu;
  return best;
}

Figures measure(const std::string& self, const std::string& path) {
  Figures f;
  const double isal = bestOf({self, "--inflate", path, "isal"});
  const double libdeflate = bestOf({self, "--inflate", path, "libdeflate"});
  f.floor = std::min(isal, libdeflate);
  f.fastest = isal <= libdeflate ? "ISA-L" : "libdeflate";
  std::string printed;
  f.read = bestOf({self, "--read", path}, &printed, &f.readCpu);
  long rssKb = 0;
  if (std::sscanf(printed.c_str(), "%zu %ld", &f.cells, &rssKb) != 2) throw std::runtime_error("no figures");
  f.peakMb = static_cast<double>(rssKb) * 1024.0 / 1e6;
  f.dump = bestOf({cliPath(), "dump", path});
  f.xmlMb = sheetXmlBytes(path) / 1e6;
  return f;
}

// The sentence of one workbook; sets missed when a target is.
std::string sentence(const std::string& what, const Figures& f, bool& missed) {
  const double read = f.read / f.floor;
  const double dump = f.dump / f.floor;
  missed = missed || read > kMostRead || dump > kMostDump;
  return what + " (" + grouped(f.cells) + format(" cells, sheet XML %.1f MB): read %.3f s, ", f.xmlMb, f.read) +
         format("%.2f times the inflate floor (%.3f s, ", read, f.floor) + f.fastest +
         format("; target at most %.0f), %.2f million cells per second, CPU time %.3f s; ", kMostRead,
                static_cast<double>(f.cells) / f.read / 1e6, f.readCpu) +
         format("dump %.3f s, ", f.dump) +
         format("%.2f times the floor (target at most %.0f); peak RSS of the read ", dump, kMostDump) +
         format("%.1f MB, %.2f of the sheet XML", f.peakMb, f.peakMb / f.xmlMb);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--read") return readMode(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--inflate") return inflateMode(argv[2], argv[3]);
    const bool depthOnly = argc == 2 && std::string(argv[1]) == "--depth";
    int rows = 100000;
    int routes = 40000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
      if (std::string(argv[i]) == "--rows") rows = std::atoi(argv[i + 1]);
      if (std::string(argv[i]) == "--routes") routes = std::atoi(argv[i + 1]);
      if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
    }
    const std::filesystem::path dir =
        keep.empty() ? std::filesystem::temp_directory_path() / ("ratedesk_bench_xlsx_" + std::to_string(::getpid()))
                     : std::filesystem::path(keep);
    std::filesystem::create_directories(dir);
    if (depthOnly) {
      depthCurve(dir);
      if (keep.empty()) std::filesystem::remove_all(dir);
      return 0;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string mixed = (dir / "mixed.xlsx").string();
    const std::string rates = (dir / "rates.xlsx").string();
    if (!std::filesystem::exists(mixed)) writePackage(mixed, sheetXml(rows), sharedStringsXml());
    if (!std::filesystem::exists(rates)) writePackage(rates, rateSheetXml(routes), kNoStrings);
    bool missed = false;
    const std::string mixedText =
        sentence("a generated " + grouped(static_cast<std::size_t>(rows)) + " x " + std::to_string(kCols) +
                     " mixed sheet (a third each shared strings, numbers, inline strings)",
                 measure(self, mixed), missed);
    const std::string ratesText =
        sentence("a " + grouped(static_cast<std::size_t>(routes)) + "-route rate sheet (texts inline)",
                 measure(self, rates), missed);
    printItem("`bench_xlsx [--rows N] [--routes N] [--keep DIR]`: the .xlsx reader as whole processes, best of " +
              std::to_string(kRuns) +
              ", against the inflate floor (a process inflating the same parts, the faster "
              "of ISA-L in pieces and libdeflate whole, CRCs checked) measured in the same run. On " +
              mixedText + ". On " + ratesText + ". Peak RSS is the reading process's own high-water mark (VmHWM).");
    depthCurve(dir);
    if (keep.empty()) std::filesystem::remove_all(dir);
    if (missed) std::printf("a target is missed\n");
    return missed ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_xlsx: %s\n", e.what());
    return 1;
  }
}
