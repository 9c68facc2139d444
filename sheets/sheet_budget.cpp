/*
 * Holds a sheet's running charge against an allowance that grows with the input read. The charge
 * calls compare with the stored m_allowed and reach check() only once past it. check() then works
 * the allowance out again from the input taken in by then, and throws if the charge is still over.
 */
#include "sheets/sheet_budget.h"

#include <algorithm>
#include <utility>

#include "sheets/errors.h"
#include "sheets/platform/memory.h"

namespace ratedesk {

namespace {

// The memory this process may take (the machine's, or its own limit when
// that is less), read once.
const MemoryLimit& processMemory() {
  static const MemoryLimit limit = memoryLimit();
  return limit;
}

// Half of it.
std::uint64_t machineCeiling() { return processMemory().bytes / 2; }

}  // namespace

// An allowance of 0 sends the first charge into check(), which asks for the input size.
SheetBudget::SheetBudget(std::uint64_t bytesPerInputByte, std::function<std::uint64_t()> inputBytes, std::string input)
    : m_ratio(bytesPerInputByte), m_inputBytes(std::move(inputBytes)), m_input(std::move(input)), m_allowed(0) {}

// With 1 MiB taken in at 4 bytes each, the allowance is 16 + 4 = 20 MiB, unless the ceiling is
// lower.
void SheetBudget::check() {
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

// Charges nothing and leaves m_allowed alone. With 16 MiB left, count is cut to 524288 texts (32
// bytes each).
SheetBudget::TextRoom SheetBudget::textRoom(std::size_t count, std::size_t bytes) const {
  if (!m_inputBytes) return {count, bytes};
  const std::uint64_t allowed = std::min(machineCeiling(), kFloor + m_ratio * m_inputBytes());
  const std::uint64_t room = allowed > m_charged ? allowed - m_charged : 0;
  return {static_cast<std::size_t>(std::min<std::uint64_t>(count, room / kStringBytes)),
          static_cast<std::size_t>(std::min<std::uint64_t>(bytes, room))};
}

}  // namespace ratedesk
