// Building a sheet within a memory budget.
//
// A small file can make a reader hold far more than its size: 10 million
// empty shared strings fit in a 75 KB package, and each is charged 32
// bytes. So every cell and text a reader adds is charged, and the charge may
// pass neither a few bytes for each byte the reader really took in (the
// inflated XML of an .xlsx, the workbook stream of an .xls) plus a floor for
// small files, nor half the memory this process may take (the machine's, or
// its own limit when that is less: see platform/memory.h). Real sheets stay well inside:
// even packed content takes several bytes a cell. Past the budget the read
// fails with OpenError, long before the machine runs out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "sheets/sheet.h"

namespace ratedesk {

// The memory a reader may spend for each byte it takes in. Even the tersest
// real cell, <c><v>1</v></c>, takes 15 bytes of XML for the sheet's 24, and
// a shared string <si><t>a</t></si> 17 for 32, while ten million <si/> (5
// bytes for 32) are no real table. BIFF is denser: a MULRK packs a number
// into 6 bytes, a shared string of a few letters takes as many and 3 more,
// while ten million empty strings (3 bytes each) are no real table either.
inline constexpr std::uint64_t kBudgetPerXmlByte = 4;
inline constexpr std::uint64_t kBudgetPerBiffByte = 6;

class BudgetedSheetBuilder {
 public:
  // The memory every workbook may take whatever its size, in bytes.
  static constexpr std::uint64_t kFloor = std::uint64_t{16} << 20;

  // bytesPerInputByte: the memory allowed for each byte taken in;
  // inputBytes: the bytes taken in so far (asked again as the charge grows);
  // input: what those bytes are, for the message ("of inflated XML").
  BudgetedSheetBuilder(std::uint64_t bytesPerInputByte, std::function<std::uint64_t()> inputBytes, std::string input);

  // As SheetBuilder's; each charges what it adds, and throws OpenError
  // when the charge passes the budget.
  void setDateSystem(DateSystem system) { m_builder.setDateSystem(system); }
  std::uint32_t addString(std::string_view text);
  std::size_t stringCount() const { return m_builder.stringCount(); }
  void reserveCells(std::size_t count) { m_builder.reserveCells(count); }
  std::size_t cellRoomBytes() const { return m_builder.cellRoomBytes(); }
  // Reserves room for up to count texts of `bytes` in all in the pool, as
  // much as the budget leaves room for now.
  void reserveStrings(std::size_t count, std::size_t bytes);
  void setText(std::uint32_t row, std::uint32_t col, std::string_view text);
  void setPooledText(std::uint32_t row, std::uint32_t col, std::uint32_t stringIndex) {
    chargeCell();
    m_builder.setPooledText(row, col, stringIndex);
  }
  void setNumber(std::uint32_t row, std::uint32_t col, double number) {
    chargeCell();
    m_builder.setNumber(row, col, number);
  }
  void setBoolean(std::uint32_t row, std::uint32_t col, bool value);
  void setError(std::uint32_t row, std::uint32_t col, int code);
  void setUncodedError(std::uint32_t row, std::uint32_t col, std::string_view text);
  Sheet finish() && { return std::move(m_builder).finish(); }

  // The bytes charged so far.
  std::uint64_t charged() const { return m_charged; }

 private:
  static constexpr std::uint64_t kCellBytes = 24;  // what a cell is charged: see sheet_budget.cpp
  void chargeCell() {
    m_charged += kCellBytes;
    if (m_charged > m_allowed) check();
  }
  void chargeText(std::size_t size);
  void check();

  SheetBuilder m_builder;
  const std::uint64_t m_ratio;
  const std::function<std::uint64_t()> m_inputBytes;
  const std::string m_input;
  std::uint64_t m_charged = 0;
  std::uint64_t m_allowed = 0;  // as last worked out; the charge is checked again past it
};

}  // namespace ratedesk
