// Where the controls of ratedesk's two windows lie on the screen, for the
// desktop tests that click them: both windows stand at (1020, 100), 341 x
// 501, on Linux and under Wine alike.
#pragma once

#include "tests/support/desktop_session.h"

namespace ratedesk::test {

struct Spot {
  int x;
  int y;
};

inline constexpr int kWindowLeft = 1020;
inline constexpr int kWindowTop = 100;

inline constexpr Spot kEmailField{kWindowLeft + 170, kWindowTop + 197};
inline constexpr Spot kPasswordField{kWindowLeft + 170, kWindowTop + 241};
inline constexpr Spot kLoginButton{kWindowLeft + 170, kWindowTop + 313};
inline constexpr Spot kLoginClose{kWindowLeft + 313, kWindowTop + 26};
inline constexpr Spot kHome{kWindowLeft + 170, kWindowTop + 85};
inline constexpr Spot kExcelTemplate{kWindowLeft + 65, kWindowTop + 205};
inline constexpr Spot kHyundai{kWindowLeft + 170, kWindowTop + 320};
inline constexpr Spot kRateDifference{kWindowLeft + 170, kWindowTop + 205};
inline constexpr Spot kHsud{kWindowLeft + 170, kWindowTop + 432};
inline constexpr Spot kRateFeeding{kWindowLeft + 275, kWindowTop + 205};
inline constexpr Spot kMainClose{kWindowLeft + 308, kWindowTop + 35};
inline constexpr Spot kAlarm{kWindowLeft + 235, kWindowTop + 34};

inline void click(const VirtualDisplay& display, Spot spot) { clickAt(display, spot.x, spot.y); }

}  // namespace ratedesk::test
