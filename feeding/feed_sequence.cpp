#include "feeding/feed_sequence.h"

#include <string>
#include <vector>

#include "feeding/value_text.h"
#include "sheets/errors.h"

namespace ratedesk {

namespace {

void clickAt(InputDevice& device, ReferencePoint point, ScreenSize screen) {
  const ScreenPoint at = scaled(point, screen);
  device.click(at.x, at.y);
}

}  // namespace

ScreenPoint scaled(ReferencePoint point, ScreenSize screen) {
  // Multiplying first keeps the product exact, so the one rounding is the division's.
  return {point.x * screen.width / kReferenceScreen.width, point.y * screen.height / kReferenceScreen.height};
}

long long feedColumnA(const Sheet& sheet, ScreenSize screen, InputDevice& device) {
  std::size_t typed = 0;  // the cells of column A typed so far, from A1 on
  try {
    const ReferencePoint openingRows[] = {kRowPosition1, kRowPosition2, kRowPosition3};
    for (std::size_t row = 0; row < 3; ++row) {
      clickAt(device, openingRows[row], screen);
      clickAt(device, kValuePosition, screen);
      device.type(valueTextOfColumnA(sheet, row));
      ++typed;
    }

    std::vector<Value> values;  // column A from row index 3 on, read before any of them is typed
    for (std::size_t row = 3; row < sheet.rows(); ++row) values.push_back(sheet.at(row, 0));

    long long valueCount = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      ++valueCount;
      clickAt(device, kRowPosition3, screen);
      device.press(Key::Down);
      clickAt(device, kValuePosition, screen);
      device.type(valueText(values[i], "A" + std::to_string(i + 4)));
      ++typed;
    }
    return valueCount;
  } catch (Failure& e) {
    e.addContext(feedProgress(typed));
    throw;
  }
}

std::string feedProgress(std::size_t typed) {
  const std::string stop = "the feed stopped at A" + std::to_string(typed + 1);
  if (typed == 0) return "No value was typed into the rate entry screen before " + stop + ".";
  if (typed == 1) return "1 value (A1) was typed into the rate entry screen before " + stop + "; it stays there.";
  return std::to_string(typed) + " values (A1 to A" + std::to_string(typed) +
         ") were typed into the rate entry screen before " + stop + "; they stay there.";
}

}  // namespace ratedesk
