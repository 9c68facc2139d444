// Benchmark of the .xlsx reader on a generated 100,000 x 30 workbook (half
// shared strings, half numbers): cells per second, the ratio of its time to
// the inflate floor (`unzip -p` of the sheet part into /dev/null), peak RSS
// against the uncompressed sheet XML, and expat's bare parse of the same XML
// for scale, all measured in one run. Then the depth curve: `ratedesk-cli
// dump` of sheets whose elements nest 10,000 to 80,000 deep, each element
// with a prefix and its own namespace declaration, against the same depth
// without them. Prints a list item each for the README.
//
//   bench_xlsx [--rows N] [--keep DIR]
//   bench_xlsx --depth        (the depth curve alone)
//
// The reading runs in a child process (this program with --read FILE), so
// that its peak RSS is the reader's alone, not the generator's.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <expat.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <zip.h>

#include "sheets/errors.h"
#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_reader.h"

extern char** environ;

namespace {

constexpr int kCols = 30;
constexpr int kDistinctStrings = 100000;
constexpr int kRepeats = 3;

std::string colLetters(int col) { return ratedesk::columnLetters(static_cast<std::size_t>(col)); }

// Even columns hold shared strings, odd ones numbers with up to 17 digits.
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
      if (c % 2 == 0) {
        xml += " t=\"s\"><v>" + std::to_string((r * kCols + c) / 2 % kDistinctStrings) + "</v></c>";
      } else {
        const double value = r * 1.25 + c / 7.0;
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        xml += "><v>";
        xml.append(number, end);
        xml += "</v></c>";
      }
    }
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
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path);
  const std::pair<const char*, const std::string*> parts[] = {{"_rels/.rels", &rels},
                                                               {"xl/workbook.xml", &workbook},
                                                               {"xl/_rels/workbook.xml.rels", &workbookRels},
                                                               {"xl/sharedStrings.xml", &strings},
                                                               {"xl/worksheets/sheet1.xml", &sheet}};
  for (const auto& [name, data] : parts) {
    zip_source_t* source = zip_source_buffer(archive, data->data(), data->size(), 0);
    if (source == nullptr || zip_file_add(archive, name, source, 0) < 0) throw std::runtime_error("cannot add part");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

void writeWorkbook(const std::string& path, int rows) { writePackage(path, sheetXml(rows), sharedStringsXml()); }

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

// Child: reads the workbook kRepeats times; prints "cells best_seconds
// peak_rss_kb".
int readMode(const std::string& path) {
  double best = 1e300;
  std::size_t cells = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ratedesk::Sheet sheet = ratedesk::readXlsxFirstSheet(path);
    best = std::min(best, secondsSince(start));
    cells = sheet.cellCount();
  }
  std::printf("%zu %.6f %ld\n", cells, best, peakRssKb());
  return 0;
}

struct ChildResult {
  std::string out;
  double seconds = 0.0;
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
  ::waitpid(pid, &status, 0);
  result.seconds = secondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return result;
}

std::string sheetXmlOf(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) throw std::runtime_error("cannot open " + path);
  zip_stat_t st;
  zip_stat_init(&st);
  zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &st);
  std::string xml(st.size, '\0');
  zip_file_t* file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0);
  if (file == nullptr || zip_fread(file, xml.data(), xml.size()) != static_cast<zip_int64_t>(xml.size())) {
    throw std::runtime_error("cannot inflate the sheet");
  }
  zip_fclose(file);
  zip_discard(archive);
  return xml;
}

// expat's own cost: the sheet XML parsed from memory, handlers doing nothing.
double bareExpatSeconds(const std::string& xml) {
  double best = 1e300;
  for (int i = 0; i < kRepeats; ++i) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    const auto start = std::chrono::steady_clock::now();
    constexpr std::size_t kChunk = 256 * 1024;
    for (std::size_t at = 0; at < xml.size(); at += kChunk) {
      XML_Parse(parser, xml.data() + at, static_cast<int>(std::min(kChunk, xml.size() - at)), XML_FALSE);
    }
    if (XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK) throw std::runtime_error("bad sheet XML");
    best = std::min(best, secondsSince(start));
    XML_ParserFree(parser);
  }
  return best;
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
      writePackage(path, nestedSheetXml(depth, prefixed), "<sst xmlns=\"http://schemas.openxmlformats.org/"
                                                          "spreadsheetml/2006/main\"/>");
      double fastest = 1e300;
      for (int i = 0; i < kRepeats; ++i) fastest = std::min(fastest, runChild({cli, "dump", path}, true).seconds);
      seconds[prefixed ? 0 : 1] = fastest;
    }
    if (!figures.empty()) figures += "; ";
    figures += grouped(static_cast<std::size_t>(depth)) + format(" levels %.3f s (plain %.3f s", seconds[0], seconds[1]);
    figures += previous > 0.0 ? format(", x%.2f the level before)", seconds[0] / previous) : std::string(")");
    previous = seconds[0];
  }
  printItem("`bench_xlsx --depth`: `ratedesk-cli dump` of a one-cell sheet whose worksheet then nests elements, "
            "each with the prefix of the main namespace and a namespace declaration of its own, best of " +
            std::to_string(kRepeats) + ": " + figures +
            ". The lookup of a prefix costs the same at any depth, so the time grows with the document, "
            "not with its square.");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--read") return readMode(argv[2]);
    const bool depthOnly = argc == 2 && std::string(argv[1]) == "--depth";
    int rows = 100000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
      if (std::string(argv[i]) == "--rows") rows = std::atoi(argv[i + 1]);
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
    const std::string path = (dir / "bench.xlsx").string();
    writeWorkbook(path, rows);
    double floor = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
      floor = std::min(floor, runChild({"unzip", "-p", path, "xl/worksheets/sheet1.xml"}, true).seconds);
    }
    const ChildResult reader = runChild({argv[0], "--read", path}, false);
    std::size_t cells = 0;
    double seconds = 0.0;
    long rssKb = 0;
    if (std::sscanf(reader.out.c_str(), "%zu %lf %ld", &cells, &seconds, &rssKb) != 3) {
      throw std::runtime_error("no figures");
    }
    const std::string xml = sheetXmlOf(path);
    const double expat = bareExpatSeconds(xml);
    const double xmlMb = static_cast<double>(xml.size()) / 1e6;

    const double rssMb = static_cast<double>(rssKb) * 1024.0 / 1e6;
    printItem("`bench_xlsx [--rows N] [--keep DIR]`: the .xlsx reader on a generated " +
              grouped(static_cast<std::size_t>(rows)) + " x " + std::to_string(kCols) +
              " workbook (half shared strings, half numbers; sheet XML " +
              format("%.1f MB), best of %.0f: ", xmlMb, kRepeats) +
              format("%.2f million cells per second (", static_cast<double>(cells) / seconds / 1e6) + grouped(cells) +
              format(" cells in %.3f s; target at least 2 million); ", seconds) +
              format("%.2f times the inflate floor (`unzip -p` of the sheet part, %.3f s; target at most 2.5); ",
                     seconds / floor, floor) +
              format("peak RSS %.1f MB, %.2f of the sheet XML (target at most 1), the reading process's own "
                     "high-water mark (VmHWM). expat alone, parsing the same XML from memory with handlers that "
                     "do nothing, takes %.3f s: ", rssMb, rssMb / xmlMb, expat) +
              format("%.2f times the floor.", expat / floor));
    depthCurve(dir);
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_xlsx: %s\n", e.what());
    return 1;
  }
}
