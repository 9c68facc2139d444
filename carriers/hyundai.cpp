#include "carriers/hyundai.h"

#include <chrono>
#include <cmath>

#include "carriers/hyundai_sheet_reader.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "sheets/desk/names.h"
#include "sheets/workbook.h"

namespace ratedesk {

namespace {

double roundTo5Decimals(double seconds) { return std::round(seconds * 1e5) / 1e5; }

}  // namespace

HyundaiSummary Excel_Hyunday() {
  HyundaiConversion conversion;  // both workbooks, the Filled one with the template header
  Desk& desk = currentDesk();
  const std::string path = desk.openFile("Select Hyundai Excel Sheet", "/");
  const Sheet sheet = openFirstSheet(path);

  // The timer covers the scans and the building of the lines, not the
  // dialog, the reading of the file, the saving or the message.
  const auto started = std::chrono::steady_clock::now();
  readHyundaiSheet(sheet, OriginCodes::Mapped, conversion);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  const OutputNames names = outputNames(OutputJob::Hyundai, path);
  saveOutputBooks(conversion.filled, names.filled, conversion.cubicValues, names.cubicValues);
  showCompletion(desk);
  return {roundTo5Decimals(elapsed.count()), pathStem(path), conversion.lineCount()};
}

}  // namespace ratedesk
