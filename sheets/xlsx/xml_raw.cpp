#include "sheets/xlsx/xml_raw.h"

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

Got richText(Cursor& cursor, std::string_view name, std::string& out) {
  const auto ignore = [](std::string_view, std::string_view) {};
  bool empty = false;
  Got got = cursor.startTag(name.size(), empty, ignore);
  if (got != Got::Yes || empty) return got;
  std::string_view open[kMostDepth];
  int depth = 0;
  int phonetic = 0;
  for (;;) {
    std::string_view tag;
    bool isEnd = false;
    if ((got = cursor.toTag()) != Got::Yes || (got = cursor.tagName(tag, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (depth == 0) return tag == name ? cursor.endTag(name) : Got::Unsure;
      if (tag != open[depth - 1]) return Got::Unsure;
      if ((got = cursor.endTag(tag)) != Got::Yes) return got;
      if (tag == "rPh") --phonetic;
      --depth;
      continue;
    }
    if (tag == "t") {
      if ((got = cursor.startTag(1, empty, ignore)) != Got::Yes) return got;
      if (empty) continue;
      std::string_view text;
      if ((got = cursor.text(text)) != Got::Yes || (got = cursor.endTag("t")) != Got::Yes) return got;
      // A phonetic run's text is read by no one, so the scanner checks nothing in it either.
      if (phonetic == 0 && !appendXmlText(text, out)) return Got::Unsure;
      continue;
    }
    if (!isRichTextElement(tag) || depth == kMostDepth) return Got::Unsure;
    if ((got = cursor.startTag(tag.size(), empty, ignore)) != Got::Yes) return got;
    if (empty) continue;
    if (tag == "rPh") ++phonetic;
    open[depth++] = tag;
  }
}

}  // namespace ratedesk::xmlraw
