#include "sheets/output_book.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "sheets/errors.h"
#include "sheets/sheet.h"

namespace ratedesk {

void OutputBook::set(std::size_t row, std::size_t col, Value value) {
  value.requireUsable();  // an error without a code has no number to write
  cell(row, col).value = std::move(value);
}

void OutputBook::setRed(std::size_t row, std::size_t col) { cell(row, col).red = true; }

namespace {
constexpr std::size_t kReservedWidth = 32;
}  // namespace

OutputCell& OutputBook::cell(std::size_t row, std::size_t col) {
  if (row == 0 || col == 0) throw SaveError("output cells are counted from row 1, column 1");
  if (m_rows.size() < row) m_rows.resize(row);
  auto& cells = m_rows[row - 1];
  if (cells.size() < col) {
    // Rate lines are written cell by cell, left to right: a row that grows
    // takes the width of the rows before it at once, up to the template's
    // width, so that one stray wide row does not widen every other.
    m_width = std::max(m_width, col);
    if (cells.capacity() < col) cells.reserve(std::max(col, std::min(m_width, kReservedWidth)));
    cells.resize(col);
  }
  return cells[col - 1];
}

const OutputCell* OutputBook::find(std::size_t row, std::size_t col) const {
  if (row == 0 || col == 0 || row > m_rows.size()) return nullptr;
  const auto& cells = m_rows[row - 1];
  if (col > cells.size()) return nullptr;
  return &cells[col - 1];
}

namespace {

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Output columns count from 1.
std::string columnRef(std::size_t col) { return columnLetters(col - 1); }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Text as XML character data. Characters XML cannot hold become Excel's
// _xHHHH_ escapes (which Excel reads back as the character); a literal
// "_xHHHH_" is protected as "_x005F_xHHHH_"; bytes that are not UTF-8
// become U+FFFD.
void appendXmlText(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t n = utf8Length(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      case '\n': out += c; break;
      case '\r': out += "&#13;"; break;
      default:
        if (u < 0x20) {
          static constexpr char kDigits[] = "0123456789ABCDEF";
          out += "_x00";
          out += kDigits[u >> 4];
          out += kDigits[u & 15];
          out += '_';
        } else if (c == '_' && i + 6 < s.size() && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
                   isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_') {
          out += "_x005F_";
        } else {
          out += c;
        }
    }
    ++i;
  }
}

void appendNumber(std::string& out, double number) {
  std::array<char, 32> buf{};
  auto result = std::to_chars(buf.data(), buf.data() + buf.size(), number);  // shortest round trip
  out.append(buf.data(), result.ptr);
}

class SharedStrings {
 public:
  std::size_t indexOf(const std::string& text) {
    auto [it, added] = m_index.try_emplace(text, m_order.size());
    if (added) m_order.push_back(&it->first);
    ++m_uses;
    return it->second;
  }
  std::string xml() const {
    std::string out(kXmlHead);
    out += "<sst xmlns=\"";
    out += kMainNs;
    out += "\" count=\"" + std::to_string(m_uses) + "\" uniqueCount=\"" + std::to_string(m_order.size()) + "\">";
    for (const std::string* text : m_order) {
      out += "<si><t xml:space=\"preserve\">";
      appendXmlText(out, *text);
      out += "</t></si>";
    }
    out += "</sst>";
    return out;
  }

 private:
  std::unordered_map<std::string, std::size_t> m_index;
  std::vector<const std::string*> m_order;
  std::size_t m_uses = 0;
};

}  // namespace

class OutputBookWriter {
 public:
  static std::string sheetXml(const OutputBook& book, SharedStrings& strings) {
    std::string out(kXmlHead);
    out += "<worksheet xmlns=\"";
    out += kMainNs;
    out += "\"><sheetData>";
    for (std::size_t r = 0; r < book.m_rows.size(); ++r) {
      const auto& cells = book.m_rows[r];
      const std::string rowNumber = std::to_string(r + 1);
      bool opened = false;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const OutputCell& cell = cells[c];
        if (cell.value.isEmpty() && !cell.red) continue;  // the empty text writes no cell
        if (!opened) {
          out += "<row r=\"" + rowNumber + "\">";
          opened = true;
        }
        out += "<c r=\"" + columnRef(c + 1) + rowNumber + "\"";
        if (cell.red) out += " s=\"1\"";
        if (cell.value.isEmpty()) {
          out += "/>";
        } else if (cell.value.isText()) {
          out += " t=\"s\"><v>" + std::to_string(strings.indexOf(cell.value.text())) + "</v></c>";
        } else if (!std::isfinite(cell.value.number())) {
          out += " t=\"e\"><v>#NUM!</v></c>";
        } else {
          out += "><v>";
          appendNumber(out, cell.value.number());
          out += "</v></c>";
        }
      }
      if (opened) out += "</row>";
    }
    out += "</sheetData></worksheet>";
    return out;
  }
};

namespace {

constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";

constexpr std::string_view kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

constexpr std::string_view kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews>"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

constexpr std::string_view kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";

// Style 1 is the red fill: solid pattern, start and end colour FFFF0000.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/><bgColor rgb=\"FFFF0000\"/>"
    "</patternFill></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

struct ZipSourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

[[noreturn]] void zipFailure(const char* what, zip_error_t* error) {
  std::string reason = std::string(what) + ": " + zip_error_strerror(error);
  throw SaveError(reason);
}

void addPart(zip_t* archive, const char* name, std::string content) {
  // The archive must own the bytes until it is closed.
  auto* bytes = static_cast<char*>(std::malloc(content.size() ? content.size() : 1));
  if (bytes == nullptr) throw SaveError("out of memory while building the workbook");
  std::memcpy(bytes, content.data(), content.size());
  zip_source_t* source = zip_source_buffer(archive, bytes, content.size(), 1);
  if (source == nullptr) {
    std::free(bytes);
    zipFailure("cannot add a part to the workbook", zip_get_error(archive));
  }
  const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    zipFailure("cannot add a part to the workbook", zip_get_error(archive));
  }
  // Sheet XML is so repetitive that the fastest deflate level loses little
  // size and saves most of the time of a save.
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) < 0) {
    zipFailure("cannot add a part to the workbook", zip_get_error(archive));
  }
}

std::string withHead(std::string_view body) { return std::string(kXmlHead) + std::string(body); }

}  // namespace

std::string OutputBook::package() const {
  SharedStrings strings;
  std::string sheet = OutputBookWriter::sheetXml(*this, strings);

  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) zipFailure("cannot build the workbook", &error);
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) zipFailure("cannot build the workbook", &error);
  zip_source_keep(buffer.get());
  try {
    addPart(archive, "[Content_Types].xml", withHead(kContentTypes));
    addPart(archive, "_rels/.rels", withHead(kRootRels));
    addPart(archive, "xl/workbook.xml", withHead(kWorkbook));
    addPart(archive, "xl/_rels/workbook.xml.rels", withHead(kWorkbookRels));
    addPart(archive, "xl/styles.xml", withHead(kStyles));
    addPart(archive, "xl/sharedStrings.xml", strings.xml());
    addPart(archive, "xl/worksheets/sheet1.xml", std::move(sheet));
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  if (zip_close(archive) < 0) {
    std::string reason = std::string("cannot build the workbook: ") + zip_strerror(archive);
    zip_discard(archive);
    throw SaveError(reason);
  }

  zip_source_t* src = buffer.get();
  if (zip_source_open(src) < 0) zipFailure("cannot read the built workbook", zip_source_error(src));
  std::string bytes;
  std::array<char, 65536> chunk{};
  for (;;) {
    const zip_int64_t n = zip_source_read(src, chunk.data(), chunk.size());
    if (n < 0) {
      zip_source_close(src);
      zipFailure("cannot read the built workbook", zip_source_error(src));
    }
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  zip_source_close(src);
  return bytes;
}

namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void saveFailure(const std::string& path, const char* what, int err) {
  throw SaveError("cannot save \"" + path + "\": " + what + ": " + std::strerror(err));
}

}  // namespace

void OutputBook::save(const std::string& path) const {
  if (path.empty()) throw SaveError("cannot save a workbook without a name");
  const std::string bytes = package();

  std::string temp = folderOf(path) + "/.ratedesk-save-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) saveFailure(path, "cannot write in its folder", errno);

  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      saveFailure(path, "cannot write", err);
    }
    written += static_cast<std::size_t>(n);
  }
  const int syncError = ::fsync(fd) != 0 ? errno : 0;
  const int closeError = ::close(fd) != 0 ? errno : 0;
  if (syncError != 0 || closeError != 0) {
    ::unlink(temp.c_str());
    saveFailure(path, "cannot write", syncError != 0 ? syncError : closeError);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    saveFailure(path, "cannot replace", err);
  }
}

}  // namespace ratedesk
