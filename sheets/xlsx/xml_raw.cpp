#include "sheets/xlsx/xml_raw.h"

#include <array>

#include "sheets/text/utf8_text.h"
#include "sheets/xlsx/xml_scanner.h"

namespace ratedesk::xmlraw {

namespace {

// The elements a rich text may hold beside <t>: runs, their properties, and
// phonetic runs with their properties. Any other is the scanner's.
bool isRichTextElement(std::string_view name) {
  static constexpr std::string_view kNames[] = {"r",     "rPr", "rPh",    "phoneticPr", "rFont",  "charset",  "family",
                                                "b",     "i",   "strike", "outline",    "shadow", "condense", "extend",
                                                "color", "sz",  "u",      "vertAlign",  "scheme"};
  for (const std::string_view known : kNames) {
    if (name == known) return true;
  }
  return false;
}

constexpr int kMostDepth = 8;  // of elements inside a rich text

}  // namespace

bool isVerbatimText(std::string_view text) {
  // A reference, a carriage return (read as a line end) and a control
  // character are what the scanner changes or refuses; \t and \n pass.
  static constexpr std::array<bool, 256> kChanged =
      bytes::table([](unsigned char c) { return c == '&' || (c < 0x20 && c != '\t' && c != '\n'); });
  unsigned char seen = 0;
  for (const char c : text) {
    if (bytes::in(kChanged, c)) return false;
    seen |= static_cast<unsigned char>(c);
  }
  return seen < 0x80 || validUtf8Prefix(text) == text.size();
}

namespace {

// <name><t>text</t></name>, the text needing no decoding: the usual rich
// text, read in one step. Unsure for any other shape, the cursor where it
// was.
Got plainRichText(Cursor& cursor, std::string_view name, std::string_view& text) {
  const std::string_view rest = cursor.rest();
  const std::size_t from = name.size() + 5;
  if (rest.size() <= from || rest[0] != '<' || rest.compare(1, name.size(), name) != 0 ||
      rest.compare(1 + name.size(), 4, "><t>") != 0) {
    return Got::Unsure;
  }
  const char* lt = findByte(rest.data() + from, rest.data() + rest.size(), '<');
  if (lt == nullptr) return Got::Unsure;
  const std::size_t at = static_cast<std::size_t>(lt - rest.data());
  const std::size_t end = at + 7 + name.size();  // past "</t></name>"
  if (end > rest.size() || rest.compare(at, 6, "</t></") != 0 || rest.compare(at + 6, name.size(), name) != 0 ||
      rest[end - 1] != '>') {
    return Got::Unsure;
  }
  const std::string_view piece = rest.substr(from, at - from);
  if (!isVerbatimText(piece)) return Got::Unsure;
  text = piece;
  cursor.skip(end);
  return Got::Yes;
}

}  // namespace

Got richText(Cursor& cursor, std::string_view name, std::string& out, std::string_view& text) {
  if (plainRichText(cursor, name, text) == Got::Yes) return Got::Yes;
  const auto ignore = [](std::string_view, std::string_view) {};
  const std::size_t start = out.size();
  // The one piece read so far, while it stands as written; once a second
  // piece comes, or one that needs decoding, the pieces are joined in out.
  std::string_view single;
  bool joined = false;
  const auto result = [&] { return joined ? std::string_view(out).substr(start) : single; };
  bool empty = false;
  Got got = cursor.startTag(name.size(), empty, ignore);
  if (got != Got::Yes) return got;
  if (empty) {
    text = {};
    return got;
  }
  std::string_view open[kMostDepth];
  int depth = 0;
  int phonetic = 0;
  bool pieces = false;
  for (;;) {
    std::string_view tag;
    bool isEnd = false;
    if ((got = cursor.toTag()) != Got::Yes || (got = cursor.tagName(tag, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (depth == 0) {
        if (tag != name) return Got::Unsure;
        if ((got = cursor.endTag(name)) == Got::Yes) text = result();
        return got;
      }
      if (tag != open[depth - 1]) return Got::Unsure;
      if ((got = cursor.endTag(tag)) != Got::Yes) return got;
      if (tag == "rPh") --phonetic;
      --depth;
      continue;
    }
    if (tag == "t") {
      if ((got = cursor.startTag(1, empty, ignore)) != Got::Yes) return got;
      if (empty) continue;
      std::string_view piece;
      if ((got = cursor.text(piece)) != Got::Yes || (got = cursor.endTag("t")) != Got::Yes) return got;
      // A phonetic run's text is read by no one, so the scanner checks nothing in it either.
      if (phonetic != 0) continue;
      if (!pieces && isVerbatimText(piece)) {
        single = piece;
      } else {
        if (!joined) out.append(single);  // as written: nothing in it to decode
        joined = true;
        if (!appendXmlText(piece, out)) return Got::Unsure;
      }
      pieces = true;
      continue;
    }
    if (!isRichTextElement(tag) || depth == kMostDepth) return Got::Unsure;
    if ((got = cursor.startTag(tag.size(), empty, ignore)) != Got::Yes) return got;
    if (empty) continue;
    if (tag == "rPh") ++phonetic;
    open[depth++] = tag;
  }
}

Got richText(Cursor& cursor, std::string_view name, std::string& out) {
  const std::size_t start = out.size();
  std::string_view text;
  const Got got = richText(cursor, name, out, text);
  if (got == Got::Yes && out.size() == start) out.append(text);
  return got;
}

}  // namespace ratedesk::xmlraw
