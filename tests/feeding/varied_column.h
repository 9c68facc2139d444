// A column of rates to feed whose digits repeat and vary, and the rows the
// stand-in rate entry screen writes when every value lands where it should.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheets/value.h"

namespace ratedesk::test {

struct VariedColumn {
  std::vector<Value> values;  // column A from A1
  std::string landed;         // "row 1 85680\nrow 2 46556\n..."
};

// `count` whole numbers from a fixed linear congruential sequence, every
// seventh negative.
inline VariedColumn variedColumn(int count) {
  VariedColumn column;
  std::uint32_t state = 12345;
  for (int row = 1; row <= count; ++row) {
    state = state * 1103515245u + 12345u;
    const long value = static_cast<long>(state >> 8) % 99991 - (row % 7 == 0 ? 50000 : 0);
    column.values.push_back(Value::number(static_cast<double>(value)));
    column.landed += "row " + std::to_string(row) + " " + std::to_string(value) + "\n";
  }
  return column;
}

}  // namespace ratedesk::test
