// The template writer: rate lines rendered as the Filled workbook (the rate
// template header in row 1, line n in row n + 1) and the CubicValues workbook
// (line n in row n, the columns a carrier's layout names).
//
// Red fill: a missing origin on "Origin" and the CubicValues origin column, a
// missing destination on "Dest." and the CubicValues destination column, a
// changed rate on "Origin" and the rate.
//
//   const RateBooks books = rateBooks(conversion.lines, kPortCubicLayout);
//   const RateBooks updated = rateBooks(oldLines, kHyundaiCubicLayout, {changes.finalRateFrom, &newLines});
//   saveOutputBooks(books.filled, names.filled, books.cubicValues, names.cubicValues);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheets/rates/rate_line.h"
#include "sheets/rates/rate_lines.h"
#include "sheets/writing/output_book.h"

namespace ratedesk {

// What a CubicValues column shows of a line.
enum class CubicColumn {
  Rate,
  Container,
  Origin,
  Destination,
  SheetOrigin,  // the origin cell as read (LineSource::origin)
};

// A container text that the CubicValues workbook writes otherwise.
struct ContainerText {
  std::string_view filled;
  std::string_view cubicValues;
};

// A carrier's CubicValues workbook: its columns from A, the first of them the rate.
struct CubicLayout {
  std::span<const CubicColumn> columns;
  std::span<const ContainerText> containerTexts;
};

struct RateBooks {
  OutputBook filled;
  OutputBook cubicValues;
};

// The template writer, a line at a time: the Filled workbook starts with the
// template header, and each line added is written at once. add() throws
// SheetError for a value that cannot be written (an error without a code).
// The layout (a carrier's constant) must outlive the writer.
class RateBookWriter final : public LineSink {
 public:
  explicit RateBookWriter(const CubicLayout& layout);
  void expect(std::size_t lines) override;
  void add(const RateLine& line) override;
  // A kept line, with the rate given in place of its own and the
  // rateChanged mark when rate is not null.
  void add(const RateLines::Line& line, const Value* rate = nullptr);
  // The two workbooks of the lines added.
  RateBooks finish() &&;

 private:
  // The fixed texts of the lines as last seen, each with its column and its
  // text kept in the Filled workbook: a carrier's lines all carry the same.
  struct KeptFixedText {
    std::size_t column;
    std::string text;
    OutputBook::KeptText kept;
  };
  void keepFixedTexts(std::span<const FixedText> texts);
  template <class Line>
  void write(const Line& line);

  const CubicLayout& m_layout;
  std::vector<std::pair<Value, Value>> m_containers;  // the layout's container texts as values
  std::vector<KeptFixedText> m_fixedTexts;
  RateBooks m_books;
  std::size_t m_lines = 0;
};

// Rates that replace the lines' own as they are rendered (a newer issue's):
// line n takes the rate of line from[n] of `lines` and the rateChanged mark,
// unless from[n] is kOwnRate. No from: every line keeps its own.
struct ReplacedRates {
  static constexpr std::uint32_t kOwnRate = 0xFFFFFFFF;
  std::span<const std::uint32_t> from;
  const RateLines* lines = nullptr;
};

// The two workbooks of the lines, in their order, as a RateBookWriter
// writes them.
RateBooks rateBooks(const RateLines& lines, const CubicLayout& layout, const ReplacedRates& replaced = {});

}  // namespace ratedesk
