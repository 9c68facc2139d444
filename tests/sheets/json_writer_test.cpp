// JsonWriter writes the bytes nlohmann's ordered_json dumps for the same
// values (compact, invalid UTF-8 replaced): checked on texts and numbers
// picked to reach every branch, on every double its short-decimal path can
// accept, and on random documents.
#include "sheets/text/json_writer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sheets/text/json_pieces.h"
#include "sheets/text/json_tree.h"

namespace ratedesk {
namespace {

using nlohmann::ordered_json;

// Gives the reference text. Indent -1 keeps the dump on one line, false leaves valid non-ASCII
// characters unescaped, and the replace handler is needed because the default one throws on
// invalid UTF-8.
std::string nlohmannText(const ordered_json& json) {
  return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string writerText(const ordered_json& json) {
  std::ostringstream stream;
  JsonWriter out(stream);
  ratedesk::writeJson(out, json);
  out.flush();
  return stream.str();
}

TEST(JsonWriter, TextsAsNlohmannEscapesAndReplacesThem) {
  // The invalid sequences sit beside valid neighbours: overlong forms, a surrogate next to the
  // last code point before the surrogates, a value past U+10FFFF next to U+10FFFF itself, and
  // characters cut short by the end or by another lead byte. The text with a nul gives its length,
  // 8, because a plain literal would end at the nul.
  const std::string texts[] = {"",
                               "plain",
                               "20' \"GP\"",
                               "back\\slash",
                               std::string("nul\0byte", 8),
                               "\b\f\n\r\t\x01\x1f\x7f",
                               "Ünïcödé 上海 \xF0\x9F\x9A\xA2",  // two-, three- and four-byte characters
                               "\xFF lone",
                               "\x80",
                               "\xC0\xAF",
                               "\xC1\xBF",
                               "\xE0\x80\x80",
                               "\xE0\xA0",
                               "\xE0\xA0\x41",
                               "\xED\xA0\x80",
                               "\xED\x9F\xBF",
                               "\xF0\x8F\xBF\xBF",
                               "\xF4\x90\x80\x80",
                               "\xF4\x8F\xBF\xBF",
                               "\xF5\x80",
                               "cut \xE4\xB8",
                               "\xC3",
                               "\xE4\xB8\xE4\xB8\xAD",
                               "\xF0\x9F\x9A",
                               "\xF0\x9F\x9A\xA2\xA2"};
  for (const std::string& text : texts) {
    // Builds {text: text, "k": [text]}, so each text is escaped once as a key, once as a member's
    // value and once as an array element.
    const ordered_json json = {{text, text}, {"k", ordered_json::array({text})}};
    EXPECT_EQ(writerText(json), nlohmannText(json)) << testing::PrintToString(text);
  }
  // One text longer than the writer's buffer, even before its escapes.
  std::string longText;
  // Each round adds 8 bytes: a plain letter, a control byte, a three-byte character, an invalid
  // byte, a quote and a digit. That makes 160000 bytes in all, with escapes and replacements
  // spread along the whole length.
  for (int i = 0; i < 20000; ++i) longText += std::string("a\x01\xE4\xB8\xAD\xFF\"") + static_cast<char>('0' + i % 10);
  const ordered_json json = ordered_json::array({"before", longText, "after"});
  EXPECT_EQ(writerText(json), nlohmannText(json));
}

TEST(JsonWriter, NumbersAsNlohmannPrintsThem) {
  // JSON has no NaN or infinity, and nlohmann dumps both as null. Negative zero keeps its sign.
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            1000.0,
                            20.5,
                            0.1 + 0.2,
                            1e15,
                            1e16,
                            1e17,
                            123456789012345678.0,
                            1e-4,
                            1e-5,
                            1.5e-7,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            -2.5e300,
                            std::nan(""),
                            std::numeric_limits<double>::infinity(),
                            44927.999988425923};
  for (const double number : doubles) {
    const ordered_json json = ordered_json::array({number});
    EXPECT_EQ(writerText(json), nlohmannText(json)) << number;
  }
  const ordered_json integers =
      ordered_json::array({std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                           std::int64_t{42}, std::numeric_limits<std::uint64_t>::max(), true, false, nullptr});
  EXPECT_EQ(writerText(integers), nlohmannText(integers));
}

// Whole doubles below 10^15 take integer formatting, the rest nlohmann's own
// conversion: the values either side of that switch, and of 2^53, print as
// nlohmann prints them, and so do random whole numbers of every magnitude.
TEST(JsonWriter, WholeNumbersAsNlohmannPrintsThem) {
  ordered_json numbers = ordered_json::array();
  for (int exponent = 0; exponent <= 17; ++exponent) {
    const double power = std::pow(10.0, exponent);
    for (const double step : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
      numbers.push_back(power + step);
      numbers.push_back(-(power + step));
    }
  }
  for (const double edge : {std::ldexp(1.0, 53) - 1, std::ldexp(1.0, 53), std::ldexp(1.0, 53) + 2, 999999999999999.0,
                            999999999999999.5, 1e15 - 0.5, -0.5, 0.5, -0.0}) {
    numbers.push_back(edge);
  }
  std::mt19937_64 random(53);
  for (int i = 0; i < 20000; ++i) {
    const double whole = static_cast<double>(random() >> (random() % 64));
    numbers.push_back(random() % 2 ? whole : -whole);
  }
  EXPECT_EQ(writerText(numbers), nlohmannText(numbers));
}

// Each byte that needs more than a copy, at every place of a text long
// enough for the eight-byte scan, and twice in one: the scan stops for it
// and picks up after it.
TEST(JsonWriter, EscapesAnywhereInLongTextsAsNlohmann) {
  const std::string specials[] = {
      std::string(1, '\0'), "\x01",     "\x1f", "\"", "\\", "\x7f", "\x80", "\xC3\xA9", "\xE4\xB8\xAD",
      "\xF0\x9F\x9A\xA2",   "\xE4\xB8", "\xFF", "\n"};
  ordered_json texts = ordered_json::array();
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at <= 24; ++at) {
      std::string text = "Port of Shanghai, CN 40HC";
      text.insert(at, special);
      texts.push_back(text);
      text.insert(std::min(text.size(), at + 9), special);
      texts.push_back(text);
    }
  }
  EXPECT_EQ(writerText(texts), nlohmannText(texts));
}

// nlohmann's bytes for a positive double, and the short-decimal path's
// ("" when it declines).
std::string nlohmannDigits(double v) {
  char text[64];
  return {text, static_cast<std::size_t>(nlohmann::detail::to_chars(text, text + sizeof text, v) - text)};
}
std::string shortDecimalDigits(double v) {
  char text[32];
  const char* end = writeShortDecimal(text, v);
  return end == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(end - text));
}

// The short-decimal path accepts only doubles nearest n / 10^s for a whole n
// below the limit and s up to the places: all of them are tried, each must
// be accepted and printed as nlohmann prints it, so no other value it could
// accept is left untried. (Negative values share it: the writer prints the
// sign and then the magnitude, as nlohmann does.) The sanitised build tries
// every n below 100,000 and every 61st after it (about a million values in
// a second; the whole set would take it some forty seconds).
TEST(JsonWriter, EveryShortDecimalAsNlohmannPrintsIt) {
#ifdef __SANITIZE_ADDRESS__
  constexpr std::uint64_t kDense = 100000;
  constexpr std::uint64_t kStride = 61;
#else
  constexpr std::uint64_t kDense = kShortDecimalLimit;
  constexpr std::uint64_t kStride = 1;
#endif
  std::uint64_t tried = 0;
  std::uint64_t wrong = 0;
  for (int places = 1; places <= kShortDecimalPlaces; ++places) {
    const double scale = std::pow(10.0, places);
    for (std::uint64_t n = 1; n < kShortDecimalLimit; n += n < kDense ? 1 : kStride) {
      const double v = static_cast<double>(n) / scale;
      const std::string mine = shortDecimalDigits(v);
      ++tried;
      if ((mine.empty() || mine != nlohmannDigits(v)) && ++wrong <= 5) {
        ADD_FAILURE() << n << " / 10^" << places << ": \"" << mine << "\" against " << nlohmannDigits(v);
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "of " << tried;
}

// The edges of the short-decimal path through the writer: signs, the
// smallest and largest values it takes and the ones just past them, and
// values it must leave to nlohmann's conversion.
TEST(JsonWriter, ShortDecimalEdgesAsNlohmannPrintsThem) {
  const struct {
    double value;
    bool shortDecimal;  // whether the short-decimal path takes its magnitude
  } cases[] = {
      {0.5, true},
      {-0.5, true},
      {-1234.56, true},
      {0.0001, true},
      {-0.0001, true},
      {0.0125, true},
      {1.005, true},
      {0.3, true},
      {999999.9, true},
      {99.99999, false},
      {1000000.5, false},
      {999.99995, false},
      {0.00015, false},
      {1e-5, false},
      {-1e-5, false},
      {0.1 + 0.2, false},
      {1.0 / 3.0, false},
      {1e15 + 0.5, false},
      {1e16, false},
      {1e-300, false},
      {5e-324, false},
      {2.2250738585072014e-308, false},
      {-2.225073858507201e-308, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!shortDecimalDigits(std::fabs(c.value)).empty(), c.shortDecimal) << c.value;
    const ordered_json json = ordered_json::array({c.value, ordered_json::array({c.value})});
    EXPECT_EQ(writerText(json), nlohmannText(json)) << c.value;
  }
  // -0.0 and whole numbers never reach it, and print as nlohmann prints them.
  const ordered_json wholes = ordered_json::array({-0.0, 0.0, -3.0, 10.0, 999999.0});
  EXPECT_EQ(writerText(wholes), nlohmannText(wholes));
}

// An array begun with members that are JSON already, as dump begins each
// cell's: what follows them is separated from them, and an empty start is
// an empty array's.
TEST(JsonWriter, ArraysBegunWithMembersWrittenAlready) {
  std::ostringstream stream;
  {
    JsonWriter json(stream);
    json.beginObject();
    json.key("cells");
    json.beginArray();
    json.beginArray("0,1,\"text\"");
    json.string("Busan");
    json.endArray();
    json.beginArray("12,3,\"number\"");
    json.number(20.5);
    json.endArray();
    json.beginArray("");
    json.number(std::int64_t{1});
    json.endArray();
    json.beginArray("\"long members, more than thirty-two bytes\"");
    json.endArray();
    json.endArray();
    json.endObject();
  }
  EXPECT_EQ(stream.str(),
            "{\"cells\":[[0,1,\"text\",\"Busan\"],[12,3,\"number\",20.5],[1],"
            "[\"long members, more than thirty-two bytes\"]]}");
}

// A writer that keeps its text grows past its buffer, starts afresh on
// clear(), and a long piece of it handed to another writer's raw() goes
// through whole.
TEST(JsonWriter, KeptTextGrowsAndGoesThroughRawWhole) {
  JsonWriter kept;
  std::vector<std::string> names;
  for (int i = 0; i < 30000; ++i) {
    names.push_back("Port of call " + std::to_string(i));
    if (i > 0) kept.raw(",");
    kept.string(names.back());
  }
  ASSERT_GT(kept.text().size(), 256u * 1024);
  std::ostringstream stream;
  {
    JsonWriter json(stream);
    json.beginObject();
    json.key("names");
    json.beginArray();
    json.raw(kept.text());
    json.endArray();
    json.key("n");
    json.number(std::uint64_t{30000});
    json.endObject();
  }
  EXPECT_EQ(stream.str(), nlohmannText({{"names", names}, {"n", 30000}}));
  kept.clear();
  kept.beginArray();
  kept.endArray();
  EXPECT_EQ(kept.text(), "[]");
}

// The members of piece i of a long array: some pieces far longer than
// others, so that threads finish them out of turn.
void makePiece(JsonWriter& piece, std::size_t i) {
  const std::size_t members = i % 7 == 0 ? 5000 : i % 3;
  for (std::size_t k = 0; k < members; ++k) {
    if (i > 0 || k > 0) piece.raw(",");
    piece.beginArray();
    piece.number(std::uint64_t{i});
    piece.number(static_cast<double>(k) / 8.0 + 0.1);
    piece.string("member " + std::to_string(k));
    piece.endArray();
  }
}

std::string piecesText(std::size_t pieces, const MakePiece& make) {
  std::ostringstream stream;
  JsonWriter json(stream);
  json.beginArray();
  writePieces(json, pieces, make);
  json.endArray();
  json.flush();
  return stream.str();
}

// Made side by side (where the machine has more than one core), the pieces
// come out in order: none, one, or many.
TEST(JsonPieces, ComeOutInOrder) {
  for (const std::size_t pieces : {0, 1, 2, 300}) {
    ordered_json expected = ordered_json::array();
    for (std::size_t i = 0; i < pieces; ++i) {
      for (std::size_t k = 0; k < (i % 7 == 0 ? 5000 : i % 3); ++k) {
        expected.push_back({i, static_cast<double>(k) / 8.0 + 0.1, "member " + std::to_string(k)});
      }
    }
    EXPECT_EQ(piecesText(pieces, makePiece), nlohmannText(expected)) << pieces;
  }
}

// A piece that fails fails the whole, with its own exception, once every
// thread has stopped (no hang, no piece after it waited for).
TEST(JsonPieces, AFailingPieceFailsTheWhole) {
  for (const std::size_t failing : {0, 1, 150, 299}) {
    EXPECT_THROW(piecesText(300,
                            [&](JsonWriter& piece, std::size_t i) {
                              if (i == failing) throw std::runtime_error("piece " + std::to_string(i));
                              makePiece(piece, i);
                            }),
                 std::runtime_error)
        << failing;
  }
}

// Random bytes for texts (a fifth of them above 0x7F) and random bit patterns
// for doubles, nested a few levels deep; more than the buffer holds at once.
ordered_json randomValue(std::mt19937_64& random, int depth) {
  // Cases 4 and 5 are the containers. Beyond depth 2 only the first four can be drawn, which ends
  // the recursion: values lie at depth 3 at most.
  switch (random() % (depth > 2 ? 4 : 6)) {
    case 0: {
      std::string text(random() % 12, ' ');
      for (char& c : text) c = static_cast<char>(random() % 5 == 0 ? 0x80 + random() % 0x80 : random() % 0x80);
      return text;
    }
    case 1: {
      const std::uint64_t bits = random();
      double number = 0;
      std::memcpy(&number, &bits, sizeof number);
      // Half the numbers use the raw bits, which may be NaN, infinite or subnormal. The others
      // take the low 32 bits as a signed integer over 100, so 123456 becomes 1234.56.
      return random() % 2 ? number : static_cast<double>(static_cast<std::int32_t>(bits)) / 100.0;
    }
    case 2: return static_cast<std::int64_t>(random());
    case 3: return random() % 2 == 0;
    case 4: {
      ordered_json array = ordered_json::array();
      for (std::size_t n = random() % 6; n > 0; --n) array.push_back(randomValue(random, depth + 1));
      return array;
    }
    default: {
      ordered_json object = ordered_json::object();
      for (std::size_t n = random() % 6; n > 0; --n) {
        // A key drawn twice overwrites the earlier value, so an object can end up with fewer
        // members than n.
        object[std::to_string(random() % 1000)] = randomValue(random, depth + 1);
      }
      return object;
    }
  }
}

TEST(JsonWriter, RandomDocumentsAsNlohmannDumpsThem) {
  std::mt19937_64 random(24);
  ordered_json all = ordered_json::array();
  for (int i = 0; i < 20000; ++i) all.push_back(randomValue(random, 0));
  const std::string expected = nlohmannText(all);
  // Guards the test itself: a change to randomValue that shrank the document would leave the
  // writer's buffer handling untested without any comparison failing.
  ASSERT_GT(expected.size(), 200000u);
  EXPECT_EQ(writerText(all), expected);
}

}  // namespace
}  // namespace ratedesk
