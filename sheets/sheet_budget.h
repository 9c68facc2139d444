// The memory budget a sheet is built within.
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
//
// A SheetBuilder holds its budget and charges it before each cell and text
// it adds (see sheet.h); a reader builds within one:
//
//   SheetBuilder builder(SheetBudget(kBudgetPerXmlByte, [&] { return inflated; }, "of inflated XML"));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace ratedesk {

// The memory a reader may spend for each byte it takes in. Even the tersest
// real cell, <c><v>1</v></c>, takes 15 bytes of XML for the sheet's 24, and
// a shared string <si><t>a</t></si> 17 for 32, while ten million <si/> (5
// bytes for 32) are no real table. BIFF is denser: a MULRK packs a number
// into 6 bytes, a shared string of a few letters takes as many and 3 more,
// while ten million empty strings (3 bytes each) are no real table either.
inline constexpr std::uint64_t kBudgetPerXmlByte = 4;
inline constexpr std::uint64_t kBudgetPerBiffByte = 6;

class SheetBudget {
 public:
  // The memory every workbook may take whatever its size, in bytes.
  static constexpr std::uint64_t kFloor = std::uint64_t{16} << 20;

  // No limit: the budget of a sheet built by hand rather than read.
  SheetBudget() = default;
  // bytesPerInputByte: the memory allowed for each byte taken in;
  // inputBytes: the bytes taken in so far (asked again as the charge grows);
  // input: what those bytes are, for the message ("of inflated XML").
  SheetBudget(std::uint64_t bytesPerInputByte, std::function<std::uint64_t()> inputBytes, std::string input);

  // Each charges a cell or a text of that size, and throws OpenError when
  // the charge passes the budget.
  void chargeCell() {
    m_charged += kCellBytes;
    if (m_charged > m_allowed) check();
  }
  void chargeText(std::size_t size) {
    m_charged += kStringBytes + (size > kInlineText ? size + 1 : 0);
    if (m_charged > m_allowed) check();
  }

  // Room for up to count texts of `bytes` in all, cut down to what the
  // budget leaves room for now: what a pool may reserve.
  struct TextRoom {
    std::size_t count;
    std::size_t bytes;
  };
  TextRoom textRoom(std::size_t count, std::size_t bytes) const;

  // The bytes charged so far.
  std::uint64_t charged() const { return m_charged; }

 private:
  // What each cell and text is charged: a cell 24 bytes, a text that of a
  // std::string of its own, with its characters beside it past 15. The sheet
  // takes less (16 bytes a cell, the texts end to end in one pool with 8
  // bytes each for where they start); the charges stay as they were, so that
  // what a workbook may hold before it is refused does not change.
  static constexpr std::uint64_t kCellBytes = 24;
  static constexpr std::uint64_t kStringBytes = 32;
  static constexpr std::size_t kInlineText = 15;

  void check();

  std::uint64_t m_ratio = 0;
  std::function<std::uint64_t()> m_inputBytes;  // empty when there is no limit
  std::string m_input;
  std::uint64_t m_charged = 0;
  // As last worked out; the charge is checked again past it.
  std::uint64_t m_allowed = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace ratedesk
