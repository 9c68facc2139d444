/*
 * Checks feedColumnA without a desktop: a sheet is built in memory, the feed runs into a recording
 * device, and the recorded clicks, keys and typed text are compared as lines. The feed sends input
 * while it works through the cells, so a failing run is judged by its error and also by the events
 * it left behind. Further tests cover the progress note carried by the error, the scaling of
 * positions to other screens, and the rounding of a position to a pixel.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feeding/feed_sequence.h"
#include "feeding/recording_input_device.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using Lines = std::vector<std::string>;

// A sheet whose column A holds the values, top down; an empty Value leaves
// the cell without one.
Sheet columnA(const std::vector<Value>& values) {
  SheetBuilder builder;
  for (std::size_t row = 0; row < values.size(); ++row) {
    const Value& v = values[row];
    const auto r = static_cast<std::uint32_t>(row);
    switch (v.kind()) {
      case CellKind::Empty: break;
      case CellKind::Text: builder.setText(r, 0, v.text()); break;
      case CellKind::Number: builder.setNumber(r, 0, v.number()); break;
      case CellKind::Boolean: builder.setBoolean(r, 0, v.number() != 0); break;
      case CellKind::Error:
        // An error with a code carries it in number(); one without has only its text, such as
        // #SPILL!, and needs the other setter to stay uncoded.
        if (v.isUsable()) {
          builder.setError(r, 0, static_cast<int>(v.number()));
        } else {
          builder.setUncodedError(r, 0, v.errorText());
        }
        break;
    }
  }
  // An empty value sets nothing, so a trailing one would leave the sheet a row short. Text in
  // column B stretches it: with five values and the last one empty, B5 gets "x", and A5 is then an
  // empty cell inside the sheet. The emptiness check comes first because back() needs an element.
  if (!values.empty() && values.back().isEmpty())
    builder.setText(static_cast<std::uint32_t>(values.size() - 1), 1, "x");
  return std::move(builder).finish();
}

// The first three rows have click positions of their own, at y 252, 270 and 287, and need no Down.
// These lines belong to a column of 5, "11" and -3.7, with which the longer cases also begin.
const Lines kOpening1366 = {"click 60 252", "click 728 354", "type 5",        "click 62 270", "click 728 354",
                            "type 11",      "click 60 287",  "click 728 354", "type -3"};

Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// From the fourth row on, the feed clicks the third position again and presses Down before going
// to the value field. The result counts only those later rows: five rows give 2, three rows give
// 0, and fewer than three fail. A cell is judged after its clicks, and its Down if it has one, so
// a bad A5 still leaves "click 60 287", "key Down" and "click 728 354" behind.
TEST(FeedColumnA, EventSequences) {
  const struct {
    const char* name;
    std::vector<Value> column;
    Lines lines;
    std::optional<long long> valueCount;  // nullopt: the job fails with reason
    const char* reason;
  } cases[] = {
      {"three rows", {Value::number(5), Value::text("11"), Value::number(-3.7)}, kOpening1366, 0, ""},
      {"five rows",
       {Value::number(5), Value::text("11"), Value::number(-3.7), Value::text("11"), Value::boolean(true)},
       concat(kOpening1366, {"click 60 287", "key Down", "click 728 354", "type 11", "click 60 287", "key Down",
                             "click 728 354", "type 1"}),
       2,
       ""},
      {"two rows fail after the clicks of A3",
       {Value::number(5), Value::text("11")},
       {"click 60 252", "click 728 354", "type 5", "click 62 270", "click 728 354", "type 11", "click 60 287",
        "click 728 354"},
       std::nullopt,
       "A3 lies outside the sheet, which has 2 rows and 1 columns"},
      {"an empty sheet fails after the first two clicks",
       {},
       {"click 60 252", "click 728 354"},
       std::nullopt,
       "A1 lies outside the sheet, which has 0 rows and 0 columns"},
      {"a bad A2 fails after its two clicks",
       {Value::number(5), Value::text("12.5"), Value::number(1)},
       {"click 60 252", "click 728 354", "type 5", "click 62 270", "click 728 354"},
       std::nullopt,
       "A2 holds \"12.5\", which is not a whole number"},
      {"a bad cell in the loop fails after its clicks and its Down",
       {Value::number(5), Value::text("11"), Value::number(-3.7), Value::text("+8"), Value::text("1,200"),
        Value::number(9)},
       concat(kOpening1366,
              {"click 60 287", "key Down", "click 728 354", "type 8", "click 60 287", "key Down", "click 728 354"}),
       std::nullopt,
       "A5 holds \"1,200\", which is not a whole number"},
      {"#GETTING_DATA types its code; an error without one fails after its clicks and its Down",
       {Value::number(5), Value::text("11"), Value::number(-3.7), Value::error(43), Value::uncodedError("#SPILL!"),
        Value::number(9)},
       concat(kOpening1366,
              {"click 60 287", "key Down", "click 728 354", "type 43", "click 60 287", "key Down", "click 728 354"}),
       std::nullopt,
       "cell A5 holds the error value #SPILL!, which has no error code to write, type or compare"},
      {"an empty cell where column B reaches further down",
       {Value::number(5), Value::text("11"), Value::number(-3.7), Value::number(4), Value()},
       concat(kOpening1366,
              {"click 60 287", "key Down", "click 728 354", "type 4", "click 60 287", "key Down", "click 728 354"}),
       std::nullopt,
       "A5 is empty, where a whole number is needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Sheet sheet = columnA(c.column);
    // A new device for each case keeps the events of one feed out of the next comparison.
    RecordingInputDevice device(kReferenceScreen);
    if (c.valueCount) {
      EXPECT_EQ(feedColumnA(sheet, kReferenceScreen, device), *c.valueCount);
    } else {
      EXPECT_EQ(test::failureReason<SheetError>([&] { feedColumnA(sheet, kReferenceScreen, device); }), c.reason);
    }
    // Compared on both paths, since a failed feed must have sent exactly the events that precede
    // the bad cell.
    EXPECT_EQ(device.lines(), c.lines);
  }
}

// The failure says how far the feed got, for the clerk who must clear the
// rate entry screen; its reason stays as the cell's own.
TEST(FeedColumnA, AFailureSaysHowFarTheFeedGot) {
  const struct {
    std::vector<Value> column;
    std::string context;
  } cases[] = {
      {{}, "No value was typed into the rate entry screen before the feed stopped at A1."},
      {{Value::number(5)},
       "1 value (A1) was typed into the rate entry screen before the feed stopped at A2; it stays there."},
      {{Value::number(5), Value::number(6), Value::number(7), Value::text("x")},
       "3 values (A1 to A3) were typed into the rate entry screen before the feed stopped at A4; they stay there."},
  };
  // The cases cover the three wordings: nothing typed, one value named by its cell, and several
  // given as a range. With 5, 6, 7 and "x" the feed stops at A4, so the range is A1 to A3.
  for (const auto& c : cases) {
    const Sheet sheet = columnA(c.column);
    RecordingInputDevice device(kReferenceScreen);
    try {
      feedColumnA(sheet, kReferenceScreen, device);
      // Without this line a feed that returned normally would skip the catch block and pass
      // unnoticed.
      ADD_FAILURE() << "the feed did not fail";
    } catch (const SheetError& e) {
      EXPECT_EQ(e.context(), c.context);
    }
  }
}

// Each axis scales by itself: on 1024 x 600, x 60 becomes 60 * 1024 / 1366 = 44.97... and y 252
// becomes 252 * 600 / 768 = 196.875. Four values are the fewest that reach the step with Down,
// hence the count of 1. The fractions are kept; rounding is a separate step.
TEST(FeedColumnA, PositionsScaleAsFractionsOfTheReferenceScreen) {
  const Sheet sheet = columnA({Value::number(1), Value::number(2), Value::number(3), Value::number(4)});
  const struct {
    ScreenSize screen;
    Lines lines;
  } cases[] = {
      {{1920, 1080},
       {"click 84.33382137628111 354.375", "click 1023.2503660322109 497.8125", "type 1",
        "click 87.14494875549049 379.6875", "click 1023.2503660322109 497.8125", "type 2",
        "click 84.33382137628111 403.59375", "click 1023.2503660322109 497.8125", "type 3",
        "click 84.33382137628111 403.59375", "key Down", "click 1023.2503660322109 497.8125", "type 4"}},
      {{1366, 768},
       {"click 60 252", "click 728 354", "type 1", "click 62 270", "click 728 354", "type 2", "click 60 287",
        "click 728 354", "type 3", "click 60 287", "key Down", "click 728 354", "type 4"}},
      {{1024, 600},
       {"click 44.97803806734993 196.875", "click 545.7335285505125 276.5625", "type 1",
        "click 46.47730600292826 210.9375", "click 545.7335285505125 276.5625", "type 2",
        "click 44.97803806734993 224.21875", "click 545.7335285505125 276.5625", "type 3",
        "click 44.97803806734993 224.21875", "key Down", "click 545.7335285505125 276.5625", "type 4"}},
  };
  for (const auto& c : cases) {
    RecordingInputDevice device(c.screen);
    EXPECT_EQ(feedColumnA(sheet, c.screen, device), 1);
    EXPECT_EQ(device.lines(), c.lines) << c.screen.width << "x" << c.screen.height;
  }
}

// 379.6875 must give 380, which plain truncation would miss, and 354.5 must give 355, which
// rounding halves to the even neighbour would miss. Negative positions are not covered.
TEST(DevicePixel, RoundsToTheNearestPixel) {
  const struct {
    double position;
    long pixel;
  } cases[] = {{84.33382137628111, 84},
               {379.6875, 380},
               {1023.2503660322109, 1023},
               {497.8125, 498},
               {354.5, 355},
               {0.49, 0},
               {60.0, 60}};
  for (const auto& c : cases) EXPECT_EQ(devicePixel(c.position), c.pixel) << c.position;
}

}  // namespace
}  // namespace ratedesk
