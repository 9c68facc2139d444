// Saving an OutputBook: its package built (sheets/writing/output_book_writer.h) and
// written whole beside the target (sheets/platform/replace_file.h).
#include "sheets/writing/output_book.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheets/errors.h"
#include "sheets/parallel/join_guard.h"
#include "sheets/parallel/thread_budget.h"
#include "sheets/platform/memory.h"
#include "sheets/platform/replace_file.h"
#include "sheets/text/shown_text.h"
#include "sheets/writing/chunked_deflate.h"
#include "sheets/writing/output_book_writer.h"
#include "sheets/writing/zip_writer.h"

namespace ratedesk {

namespace {

// One workbook's package: its XML is written into the compressor as it is
// built; finish() once the work has compressed every chunk.
class PackageBuild {
 public:
  PackageBuild(const OutputBook& book, DeflateWork& work) : m_sheet(work), m_strings(work) {
    OutputBookWriter::writeParts(book, m_sheet, m_strings);
  }

  // The package as pieces to write one after the other.
  std::vector<std::string> finish() {
    std::vector<ZipPart> parts = OutputBookWriter::fixedParts();
    parts.emplace_back("xl/sharedStrings.xml", m_strings.take());
    parts.emplace_back("xl/worksheets/sheet1.xml", m_sheet.take());
    return zipPieces(std::move(parts));
  }

 private:
  DeflateWriter m_sheet;
  DeflateWriter m_strings;
};

[[noreturn]] void outOfMemory() {
  throw SaveError("not enough memory to build the workbook: it needs " + outOfMemoryReason());
}

// Memory running out while a workbook is built is a failed save.
template <class Work>
auto savingStep(Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}

void rethrowAsSaveError(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}

}  // namespace

namespace {

// The package of one book, built on this thread alone.
std::vector<std::string> packagePieces(const OutputBook& book) {
  return savingStep([&book] {
    OutputBookWriter::fixedParts();
    DeflateWork work(1);
    PackageBuild build(book, work);
    work.producerDone();
    work.runUntilDone();
    return build.finish();
  });
}

}  // namespace

std::string OutputBook::package() const {
  std::string bytes;
  for (const std::string& piece : packagePieces(*this)) bytes += piece;
  return bytes;
}

void OutputBook::save(const std::string& path) const {
  if (path.empty()) throw SaveError("cannot save a workbook without a name");
  StagedFile(path, packagePieces(*this)).putInPlace();
}

namespace {

// saveOutputBooks without the context of its failures; firstWritten tells
// whether the first book was put in place.
void saveBoth(const OutputBook& first, const std::string& firstPath, const OutputBook& second,
              const std::string& secondPath, bool& firstWritten) {
  if (firstPath.empty()) throw SaveError("cannot save a workbook without a name");
  savingStep([] { return &OutputBookWriter::fixedParts(); });  // made once, before a second thread runs
  struct Book {
    const OutputBook& book;
    const std::string& path;
    std::optional<PackageBuild> build;
    std::optional<StagedFile> file;
    std::exception_ptr failure;
  };
  Book books[2] = {{first, firstPath, {}, {}, {}}, {second, secondPath, {}, {}, {}}};
  {
    DeflateWork work(2);
    // Builds a book's package, helps compress the chunks of both, and writes
    // the book's file beside its target, not yet in place.
    const auto stage = [&work](Book& b) {
      try {
        b.build.emplace(b.book, work);
      } catch (...) {
        b.failure = std::current_exception();
      }
      work.producerDone();
      work.runUntilDone();
      if (b.failure) return;
      try {
        b.file.emplace(b.path, savingStep([&] { return b.build->finish(); }));
      } catch (...) {
        b.failure = std::current_exception();
      }
      b.build.reset();
    };
    // A helper stages the second book while this thread stages the first,
    // each compressing chunks of either; it is joined here, before any file
    // is put in place, so that the job goes on as on one thread and the
    // files land in the order below.
    JoinGuard helper;
    if (helperThreads(1) == 0 || !helper.start([&] { stage(books[1]); })) {
      // No helper (one processor, or none to be had): one after the other.
      first.save(firstPath);
      firstWritten = true;
      second.save(secondPath);
      return;
    }
    stage(books[0]);
    helper.join();
  }
  // The first lands before the second; when it fails, the second is not
  // written (its staged file goes with it).
  for (Book& b : books) {
    if (b.failure) rethrowAsSaveError(b.failure);
    b.file->putInPlace();
    firstWritten = true;
  }
}

}  // namespace

void saveOutputBooks(const OutputBook& first, const std::string& firstPath, const OutputBook& second,
                     const std::string& secondPath) {
  bool firstWritten = false;
  try {
    saveBoth(first, firstPath, second, secondPath, firstWritten);
  } catch (Failure& e) {
    e.addContext(firstWritten ? quotedPath(firstPath) + " was written; " + quotedPath(secondPath) + " was not."
                              : "No workbook was written; files of the same names are as they were.");
    throw;
  }
}

}  // namespace ratedesk
