#include "sheets/sheet_budget.h"

#include <algorithm>
#include <utility>

#include "sheets/errors.h"
#include "sheets/platform/memory.h"

namespace ratedesk {

namespace {

// What each cell and text is charged: a cell 24 bytes (kCellBytes), a text that of a
// std::string of its own, with its characters beside it past 15. The sheet
// takes less (16 bytes a cell, the texts end to end in one pool with 8
// bytes each for where they start); the charges stay as they were, so that
// what a workbook may hold before it is refused does not change.
constexpr std::uint64_t kStringBytes = 32;
constexpr std::size_t kInlineText = 15;

// The memory this process may take (the machine's, or its own limit when
// that is less), read once.
const MemoryLimit& processMemory() {
  static const MemoryLimit limit = memoryLimit();
  return limit;
}

// Half of it.
std::uint64_t machineCeiling() { return processMemory().bytes / 2; }

}  // namespace

BudgetedSheetBuilder::BudgetedSheetBuilder(std::uint64_t bytesPerInputByte, std::function<std::uint64_t()> inputBytes,
                                           std::string input)
    : m_ratio(bytesPerInputByte), m_inputBytes(std::move(inputBytes)), m_input(std::move(input)) {}

void BudgetedSheetBuilder::check() {
  const std::uint64_t ceiling = machineCeiling();
  const std::uint64_t taken = m_inputBytes();
  m_allowed = std::min(ceiling, kFloor + m_ratio * taken);
  if (m_charged <= m_allowed) return;
  if (m_allowed == ceiling) {
    throw OpenError("its cells and texts would take more than " + megabytesText(ceiling) + " of memory, half of what " +
                    processMemory().whose);
  }
  throw OpenError("it holds more cells and texts than its content accounts for: they would take more than " +
                  megabytesText(m_allowed) + " of memory, for " + megabytesText(taken) + " " + m_input +
                  " (a workbook may take " + std::to_string(m_ratio) + " bytes for each, and " + megabytesText(kFloor) +
                  " whatever its size)");
}

void BudgetedSheetBuilder::chargeText(std::size_t size) {
  m_charged += kStringBytes + (size > kInlineText ? size + 1 : 0);
  if (m_charged > m_allowed) check();
}

void BudgetedSheetBuilder::reserveStrings(std::size_t count, std::size_t bytes) {
  const std::uint64_t allowed = std::min(machineCeiling(), kFloor + m_ratio * m_inputBytes());
  const std::uint64_t room = allowed > m_charged ? allowed - m_charged : 0;
  m_builder.reserveStrings(static_cast<std::size_t>(std::min<std::uint64_t>(count, room / kStringBytes)),
                           static_cast<std::size_t>(std::min<std::uint64_t>(bytes, room)));
}

std::uint32_t BudgetedSheetBuilder::addString(std::string_view text) {
  chargeText(text.size());
  return m_builder.addString(text);
}

void BudgetedSheetBuilder::setText(std::uint32_t row, std::uint32_t col, std::string_view text) {
  chargeText(text.size());
  chargeCell();
  m_builder.setText(row, col, text);
}

void BudgetedSheetBuilder::setBoolean(std::uint32_t row, std::uint32_t col, bool value) {
  chargeCell();
  m_builder.setBoolean(row, col, value);
}

void BudgetedSheetBuilder::setError(std::uint32_t row, std::uint32_t col, int code) {
  chargeCell();
  m_builder.setError(row, col, code);
}

void BudgetedSheetBuilder::setUncodedError(std::uint32_t row, std::uint32_t col, std::string_view text) {
  chargeText(text.size());
  chargeCell();
  m_builder.setUncodedError(row, col, text);
}

}  // namespace ratedesk
