// Saving the rate-template workbooks: how fast one is saved, against the
// floor of compressing its finished parts, and the two books of a job saved
// at once against one after the other.
//
// Converts a generated Hyundai sheet (bench/hyundai/make_hyundai_sheet.py)
// and times, each the best of several runs taken in turns:
//   one book:  OutputBook::save of the Filled workbook, in cells a second
//              (target at least 6 million);
//   floor:     compressing the finished XML parts of that very file alone, at
//              the level the save uses, in one piece each (target: the save
//              at most 1.5 times this); zlib's level 1 beside it, and the
//              package built in memory without a file;
//   two books: saveOutputBooks of the Filled and CubicValues workbooks
//              against save() of one after the other (target at most 0.6);
//              the files of both ways must be the same bytes.
// Usage: bench_save [ROUTES] (default 20000). Inputs are kept in
// ./save_bench_data between runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "bench/support/timing.h"
#include "carriers/hyundai.h"
#include "sheets/workbook.h"
#include "sheets/writing/chunked_deflate.h"
#include "sheets/writing/output_book.h"
#include "sheets/xlsx/zip_handles.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const fs::path kData = "save_bench_data";

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_save: %s\n", why.c_str());
  std::exit(1);
}

std::string sheetPath(std::size_t routes) {
  const fs::path path = kData / ("old_" + std::to_string(routes) + ".xlsx");
  if (!fs::exists(path)) {
    fs::create_directories(kData);
    const std::string command = "/usr/bin/python3 '" RATEDESK_SOURCE_DIR "/bench/hyundai/make_hyundai_sheet.py' '" +
                                path.string() + "' " + std::to_string(routes) + " old";
    if (std::system(command.c_str()) != 0) fail("the generator failed: " + command);
  }
  return path.string();
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The uncompressed parts of a saved package.
std::vector<std::string> partsOf(const std::string& path) {
  int error = 0;
  const ZipArchive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (!archive) fail("cannot open " + path);
  std::vector<std::string> parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
    std::string bytes(stat.size, '\0');
    const ZipFile file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file || zip_fread(file.get(), bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) {
      fail("cannot read a part of " + path);
    }
    parts.push_back(std::move(bytes));
  }
  return parts;
}

std::size_t zlibLevel1(const std::string& bytes) {
  z_stream stream{};
  deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  const std::size_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
}

// The best of `runs` turns of each piece of work, taken in turns.
std::vector<double> bestInTurns(const std::vector<std::function<void()>>& works, int runs) {
  std::vector<double> fastest(works.size(), 1e300);
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < works.size(); ++i) fastest[i] = std::min(fastest[i], bench::secondsOf(works[i]));
  }
  return fastest;
}

int run(std::size_t routes) {
  const RateBooks books = convertHyundai(openFirstSheet(sheetPath(routes)), OriginCodes::Mapped).books();
  const OutputBook& filled = books.filled;
  const OutputBook& cubic = books.cubicValues;
  const fs::path out = kData / "out";
  fs::create_directories(out);
  const std::string one = (out / "one_Filled.xls").string();
  const std::string seqFilled = (out / "seq_Filled.xls").string();
  const std::string seqCubic = (out / "seq_CubicValues.xls").string();
  const std::string bothFilled = (out / "both_Filled.xls").string();
  const std::string bothCubic = (out / "both_CubicValues.xls").string();

  filled.save(one);
  const std::vector<std::string> parts = partsOf(one);
  const std::size_t filledCells = openFirstSheet(one).cellCount();
  cubic.save(seqCubic);
  const std::size_t cubicCells = openFirstSheet(seqCubic).cellCount();
  std::size_t xmlBytes = 0;
  for (const std::string& part : parts) xmlBytes += part.size();

  const int runs = routes > 20000 ? 9 : 25;
  std::size_t floorSize = 0;
  std::size_t zlibSize = 0;
  const std::vector<double> t = bestInTurns({
                                                [&] { filled.save(one); },
                                                [&] {
                                                  if (filled.package().empty()) std::abort();
                                                },
                                                [&] {
                                                  floorSize = 0;
                                                  for (const std::string& part : parts)
                                                    floorSize += deflateWhole(part).compressedSize;
                                                },
                                                [&] {
                                                  zlibSize = 0;
                                                  for (const std::string& part : parts) zlibSize += zlibLevel1(part);
                                                },
                                                [&] {
                                                  filled.save(seqFilled);
                                                  cubic.save(seqCubic);
                                                },
                                                [&] { saveOutputBooks(filled, bothFilled, cubic, bothCubic); },
                                            },
                                            runs);
  const double save = t[0], package = t[1], floor = t[2], zlib = t[3], sequential = t[4], both = t[5];
  const bool same = fileBytes(seqFilled) == fileBytes(bothFilled) && fileBytes(seqCubic) == fileBytes(bothCubic);

  std::printf("save: %zu routes; Filled workbook %zu cells, %.1f MB of XML, file %.2f MB; CubicValues %zu cells\n",
              routes, filledCells, static_cast<double>(xmlBytes) / 1e6, static_cast<double>(fs::file_size(one)) / 1e6,
              cubicCells);
  std::printf("save: one book %.1f ms, %.2f million cells/s (target >= 6)\n", save * 1e3,
              static_cast<double>(filledCells) / save / 1e6);
  std::printf(
      "save: floor (its parts compressed alone, %.2f MB) %.1f ms; save / floor = %.2f (target <= 1.5); "
      "zlib level 1 on the same parts %.1f ms (%.2f MB)\n",
      static_cast<double>(floorSize) / 1e6, floor * 1e3, save / floor, zlib * 1e3, static_cast<double>(zlibSize) / 1e6);
  std::printf(
      "save: of the one book's save, building its package in memory %.1f ms (%.2f of the floor); writing, "
      "flushing and renaming the file the rest\n",
      package * 1e3, package / floor);
  std::printf(
      "save: two books one after the other %.1f ms, at once %.1f ms; at once / one after the other = %.2f "
      "(target <= 0.6); files %s\n",
      sequential * 1e3, both * 1e3, both / sequential, same ? "the same bytes" : "DIFFER");
  return same ? 0 : 1;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  try {
    return ratedesk::run(argc > 1 ? std::stoul(argv[1]) : 20000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_save: %s\n", e.what());
    return 1;
  }
}
