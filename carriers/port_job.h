// The job of a converter that looks its ports up in the port table (OOCL,
// HSUD): the open-file dialog, the run into the template writer, the two
// saves, the mismatch warning with its details, "Process Completed", and the
// summary its record is made of. A failure (a cancelled dialog, a bad sheet or
// table, a failed save) propagates as the exception the step threw, with
// nothing saved when it comes before the saves.
//
//   return runPortJob("Select HSUD Excel Sheet", JobKind::Hsud, runHsudConversion,
//                     [](const HsudCounts& c) { return c.lineCount; });
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "carriers/conversion_summary.h"
#include "carriers/port_line.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "sheets/desk/names.h"
#include "sheets/job_kind.h"
#include "sheets/rates/rate_books.h"
#include "sheets/writing/output_book.h"

namespace ratedesk {

// run(path, sink, misses) gives a run with .table and .counts (whose
// polMismatches and podMismatches the warning and the record take);
// recordedLines(counts) is the line count the record holds.
template <typename Run, typename RecordedLines>
ConversionSummary runPortJob(std::string_view dialogTitle, JobKind kind,
                             Run (*run)(const std::string& path, LineSink& sink, PortMisses* misses),
                             RecordedLines recordedLines) {
  Desk& desk = currentDesk();
  const std::string path = desk.openFile(dialogTitle, "/");
  const OutputNames names = outputNames(kind, path);
  refuseToWriteOverInputs(names, {path, currentPortTablePath()});
  PortMisses misses;
  RateBookWriter writer(kPortCubicLayout);
  const Run done = run(path, writer, &misses);
  const RateBooks books = std::move(writer).finish();

  saveOutputBooks(books.filled, names.filled, books.cubicValues, names.cubicValues);
  showMismatchWarning(desk, done.counts.podMismatches, done.counts.polMismatches,
                      mismatchDetails(portReport(misses, done.table)));
  showCompletion(desk, {.writtenFiles = {names.filled, names.cubicValues}});
  return {fileNameStem(path), recordedLines(done.counts), done.counts.polMismatches, done.counts.podMismatches};
}

}  // namespace ratedesk
