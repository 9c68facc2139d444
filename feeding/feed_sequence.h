// The input sequence of rate feeding: column A of a sheet as clicks, Down
// keys and typed value texts, sent step by step to an input device.
#pragma once

#include <cstddef>
#include <string>

#include "feeding/input_device.h"
#include "sheets/sheet.h"

namespace ratedesk {

// A position on the 1366 x 768 reference screen, in reference pixels.
struct ReferencePoint {
  double x;
  double y;
};

inline constexpr ScreenSize kReferenceScreen{1366, 768};
// The first three rows of the rate entry grid and its value field.
inline constexpr ReferencePoint kRowPosition1{60, 252};
inline constexpr ReferencePoint kRowPosition2{62, 270};
inline constexpr ReferencePoint kRowPosition3{60, 287};
inline constexpr ReferencePoint kValuePosition{728, 354};

struct ScreenPoint {
  double x;
  double y;
};

// The reference point scaled to a screen: (x * W / 1366, y * H / 768) as
// fractions, e.g. the value position on 1920 x 1080 is (1023.2503..., 497.8125).
ScreenPoint scaled(ReferencePoint point, ScreenSize screen);

// Sends the opening sequence for A1, A2 and A3, then for every cell of
// column A from row index 3 on: a click on row position 3, Down, a click on
// the value position and its value text. Each cell's value text is formed
// only after the events before it have been sent. Gives the value count (the
// cells from row index 3 on). Throws SheetError at the first cell without a
// value text (the events before it stay sent) and InputError from the device;
// either carries feedProgress as its context.
long long feedColumnA(const Sheet& sheet, ScreenSize screen, InputDevice& device);

// How far a feed got that stopped after `typed` cells from A1 on: "5 values
// (A1 to A5) were typed into the rate entry screen before the feed stopped at
// A6; they stay there."
std::string feedProgress(std::size_t typed);

}  // namespace ratedesk
