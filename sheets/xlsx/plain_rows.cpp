#include "sheets/xlsx/plain_rows.h"

#include <array>

#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_xml.h"

namespace ratedesk::plainrows {

namespace {

// A value holding a reference, a control character or a byte past ASCII
// (which may be no UTF-8) needs the decoding the scanner does; numbers have
// none.
constexpr std::array<bool, 256> kDecoded =
    xmlraw::bytes::table([](unsigned char c) { return c == '&' || c < 0x20 || c >= 0x80; });

bool needsDecoding(std::string_view text) {
  for (const char c : text) {
    if (xmlraw::bytes::in(kDecoded, c)) return true;
  }
  return false;
}

xmlraw::Got readCell(const PlainRowContext& context, xmlraw::Cursor& cursor, std::uint32_t row,
                     std::string_view rowText, bool relative, std::uint32_t& nextCol, PlainRows& rows);

// <row r="2" spans="1:3"><c r="A2" s="1" t="s"><v>0</v></c><c r="B2"><f>A2*2</f><v>4</v></c>
//   <c r="C2" t="inlineStr"><is><t>text</t></is></c></row>
// Anything the callbacks would refuse is Unsure: they read the row again
// and say what is wrong with it. A row read whole joins rows; after any
// other answer rows may hold some of its cells, which the caller drops.
xmlraw::Got readRow(const PlainRowContext& context, xmlraw::Cursor& cursor, PlainRows& rows) {
  using xmlraw::Got;
  std::optional<std::string_view> r;
  bool empty = false;
  Got got = cursor.startTag(3, empty, [&](std::string_view name, std::string_view value) {
    if (name.size() == 1 && name[0] == 'r' && !r) r = value;
  });
  if (got != Got::Yes) return got;
  const bool relative = !r && !rows.nextKnown;
  const auto row = r ? parseRowNumber(*r) : std::optional<std::uint32_t>(rows.nextRow);
  if (!row) return Got::Unsure;
  std::uint32_t nextCol = 0;
  while (!empty) {
    std::string_view name;
    bool isEnd = false;
    if ((got = cursor.toTag()) != Got::Yes || (got = cursor.tagName(name, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (name != "row") return Got::Unsure;
      if ((got = cursor.endTag("row")) != Got::Yes) return got;
      break;
    }
    if (name != "c") return Got::Unsure;
    if ((got = readCell(context, cursor, *row, r.value_or(std::string_view()), relative, nextCol, rows)) != Got::Yes)
      return got;
  }
  rows.rows.push_back({*row, rows.cells.size(), relative});
  rows.nextRow = *row + 1;
  rows.nextKnown = rows.nextKnown || r.has_value();
  return Got::Yes;
}

xmlraw::Got readCell(const PlainRowContext& context, xmlraw::Cursor& cursor, std::uint32_t row,
                     std::string_view rowText, bool relative, std::uint32_t& nextCol, PlainRows& rows) {
  using xmlraw::Got;
  {
    // The usual cell, whose texts need no decoding, in one step; any other
    // is read step by step from where it starts.
    const xmlraw::Cursor start = cursor;
    xmlraw::PlainCellShape shape;
    if (cursor.plainCell(shape) == Got::Yes) {
      CellType type = CellType::Number;
      PlainCell plain{CellRef{}, {}, std::string::npos, relative && !shape.hasR};
      if ((!shape.hasT || typeOf(shape.t, type)) && !needsDecoding(shape.value) &&
          (!shape.hasInline || xmlraw::isVerbatimText(shape.inlineText)) &&
          (shape.hasR ? parseCellRef(shape.r, rowText, row, plain.cell)
                      : nextCol < SheetBuilder::kMaxCols && (plain.cell = CellRef{row, nextCol}, true)) &&
          contentOf(context, type, shape.hasValue, shape.value, shape.hasInline, shape.inlineText, plain.content) ==
              Refusal::None) {
        nextCol = plain.cell.col + 1;
        rows.cells.push_back(plain);
        return Got::Yes;
      }
      cursor = start;
    }
  }
  std::optional<std::string_view> r;
  std::optional<std::string_view> t;
  bool empty = false;
  Got got = cursor.startTag(1, empty, [&](std::string_view name, std::string_view value) {
    if (name.size() != 1) return;
    if (name[0] == 'r' && !r) r = value;
    if (name[0] == 't' && !t) t = value;
  });
  if (got != Got::Yes) return got;
  CellRef cell;
  if (placeOf(r, row, nextCol, cell, rowText) != Place::Ok) return Got::Unsure;
  nextCol = cell.col + 1;
  CellType type = CellType::Number;
  if (t && !typeOf(*t, type)) return Got::Unsure;
  // The text of the last <v> and of the last <is>: in the buffer, or from
  // the offset in the arena.
  bool hasValue = false;
  bool hasInline = false;
  std::string_view value;
  std::string_view inlineText;
  std::size_t valueAt = std::string::npos;
  std::size_t valueSize = 0;
  std::size_t inlineAt = std::string::npos;
  const auto ignore = [](std::string_view, std::string_view) {};
  const auto takeValue = [&](std::string_view text) {
    hasValue = true;
    valueAt = std::string::npos;
    value = text;
    if (!needsDecoding(text)) return true;
    valueAt = rows.arena.size();
    if (!appendXmlText(text, rows.arena)) return false;
    valueSize = rows.arena.size() - valueAt;
    return true;
  };
  bool inlineInArena = false;
  while (!empty) {
    if ((got = cursor.toTag()) != Got::Yes) return got;
    // <v>1</v>, the usual value, in one step.
    std::string_view text;
    if ((got = cursor.leaf('v', text)) != Got::Unsure) {
      if (got != Got::Yes) return got;
      if (!takeValue(text)) return Got::Unsure;
      continue;
    }
    std::string_view name;
    bool isEnd = false;
    if ((got = cursor.tagName(name, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (name != "c") return Got::Unsure;
      if ((got = cursor.endTag("c")) != Got::Yes) return got;
      break;
    }
    if (name == "is") {
      hasInline = true;
      const std::size_t before = rows.arena.size();
      if ((got = xmlraw::richText(cursor, "is", rows.arena, inlineText)) != Got::Yes) return got;
      // Where it lies in the arena, which may move before the cell is added.
      inlineInArena = rows.arena.size() != before;
      if (inlineInArena) inlineAt = before;
      continue;
    }
    if (name != "v" && name != "f") return Got::Unsure;
    bool leaf = false;
    text = {};
    if ((got = cursor.startTag(1, leaf, ignore)) != Got::Yes) return got;
    if (!leaf && ((got = cursor.text(text)) != Got::Yes || (got = cursor.endTag(name)) != Got::Yes)) return got;
    if (name == "f") continue;  // a formula's text is read by no one
    if (!takeValue(text)) return Got::Unsure;
  }
  // The arena is whole now: its texts can be seen.
  const std::string_view arena(rows.arena);
  if (valueAt != std::string::npos) value = arena.substr(valueAt, valueSize);
  if (inlineInArena) inlineText = arena.substr(inlineAt, inlineText.size());
  PlainCell plain{cell, {}, std::string::npos, relative && !r};
  if (contentOf(context, type, hasValue, value, hasInline, inlineText, plain.content) != Refusal::None)
    return Got::Unsure;
  if (!plain.content.text.empty() && plain.content.text.data() >= arena.data() &&
      plain.content.text.data() < arena.data() + arena.size()) {
    plain.arenaOffset = static_cast<std::size_t>(plain.content.text.data() - arena.data());
  }
  rows.cells.push_back(plain);
  return Got::Yes;
}

}  // namespace

Place placeOf(std::optional<std::string_view> r, std::uint32_t row, std::uint32_t nextCol, CellRef& cell,
              std::string_view rowText) {
  if (r) {
    if (!parseCellRef(*r, rowText, row, cell)) return Place::BadReference;
  } else {
    if (nextCol >= SheetBuilder::kMaxCols) return Place::PastXfd;
    cell = CellRef{row, nextCol};
  }
  return Place::Ok;
}

Refusal contentOf(const PlainRowContext& context, CellType type, bool hasValue, std::string_view value, bool hasInline,
                  std::string_view inlineText, CellContent& out) {
  if (type == CellType::Inline && hasInline) {
    out = {CellContent::Text, 0.0, 0, inlineText};
    return Refusal::None;
  }
  if (!hasValue) return Refusal::None;  // a formatted blank, or a formula never calculated
  if (type == CellType::Formula || type == CellType::Inline) {
    out = {CellContent::Text, 0.0, 0, value};  // the empty text too: it is a value
    return Refusal::None;
  }
  if (trimXmlSpace(value).empty()) return Refusal::None;  // <v/>: no value, as for a blank
  switch (type) {
    case CellType::Number: {
      const auto number = parseXmlNumber(value);
      if (!number) return Refusal::Number;
      out = {CellContent::Number, *number, 0, {}};
      return Refusal::None;
    }
    case CellType::Shared: {
      const auto index = parseXmlIndex(value);
      if (!index) return Refusal::SharedIndex;
      if (*index >= context.sharedCount) return Refusal::SharedRange;
      out = {CellContent::Pooled, 0.0, *index, {}};
      return Refusal::None;
    }
    case CellType::Boolean: {
      const auto boolean = parseXmlBoolean(value);
      if (!boolean) return Refusal::Boolean;
      out = {CellContent::Boolean, *boolean ? 1.0 : 0.0, 0, {}};
      return Refusal::None;
    }
    case CellType::Error: {
      const std::string_view text = trimXmlSpace(value);
      const int code = errorCodeOf(text);
      if (code >= 0) {
        out = {CellContent::Error, static_cast<double>(code), 0, {}};
      } else if (isUncodedErrorText(text)) {
        out = {CellContent::UncodedError, 0.0, 0, text};
      } else {
        return Refusal::Error;
      }
      return Refusal::None;
    }
    case CellType::Date: {
      const auto serial = isoDateSerial(value, context.dateSystem);
      if (!serial) return Refusal::Date;
      out = {CellContent::Number, *serial, 0, {}};
      return Refusal::None;
    }
    case CellType::Formula:
    case CellType::Inline: break;
  }
  return Refusal::None;
}

xmlraw::Got readPlainRows(const PlainRowContext& context, xmlraw::Cursor& cursor, PlainRows& rows, std::size_t limit) {
  using xmlraw::Got;
  for (;;) {
    Got got = cursor.toTag();
    if (got != Got::Yes) return got;
    if (cursor.offset() >= limit) return Got::Yes;
    const std::size_t cells = rows.cells.size();
    const std::size_t arena = rows.arena.size();
    if ((got = cursor.toStartTag("row")) != Got::Yes || (got = readRow(context, cursor, rows)) != Got::Yes) {
      rows.cells.erase(rows.cells.begin() + static_cast<std::ptrdiff_t>(cells), rows.cells.end());
      rows.arena.resize(arena);
      return got;
    }
    rows.end = cursor.offset();
  }
}

}  // namespace ratedesk::plainrows
