/*
 * Finds the workbook of a package and lists its sheets with the part that holds each one. The path
 * runs from the package relationships to the workbook part and then to that part's own
 * relationships, since a sheet names its part by a relationship Id alone. Two XML handlers collect
 * the raw entries, and readXlsxWorkbook joins them once both parts are read. Relationship targets
 * become plain package paths on the way in, so later steps compare and store paths without a
 * leading slash or dot segments.
 */
#include "sheets/xlsx/xlsx_workbook.h"

#include <algorithm>
#include <map>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_xml.h"

namespace ratedesk {

namespace {

struct Relationship {
  std::string type;  // the last segment of the type URI, e.g. "worksheet"
  std::string part;  // resolved; empty for an external target
};

using Relationships = std::map<std::string, Relationship>;

// The last segment of a relationship type: transitional and strict types
// differ only before it.
std::string typeName(std::string_view type) {
  const auto slash = type.rfind('/');
  return std::string(slash == std::string_view::npos ? type : type.substr(slash + 1));
}

// Collects the relationships of one part, keyed by Id. The map belongs to the caller and must
// outlive the handler.
class RelationshipsHandler : public XmlHandler {
 public:
  RelationshipsHandler(std::string source, Relationships& out) : m_source(std::move(source)), m_out(out) {}
  void start(const XmlName& name, const XmlAttributes& attrs) override {
    if (name.local != "Relationship" || (name.ns != XmlNs::PackageRelationships && name.ns != XmlNs::None)) return;
    const char* id = attrs.find("Id");
    const char* type = attrs.find("Type");
    const char* target = attrs.find("Target");
    const char* mode = attrs.find("TargetMode");
    // This holds for relationships of every type, including those the workbook reader has no use
    // for.
    if (id == nullptr || type == nullptr || target == nullptr) {
      throw OpenError("a relationship lacks its Id, Type or Target");
    }
    Relationship rel{typeName(type), {}};
    // An external target is no path in the package, so it is not resolved. Its empty part makes
    // readXlsxWorkbook treat it as absent.
    if (mode == nullptr || std::string_view(mode) != "External") rel.part = resolveTarget(m_source, target);
    m_out.emplace(id, std::move(rel));  // the first of two equal Ids counts
  }
  void end(const XmlName&) override {}
  void text(std::string_view) override {}

 private:
  std::string m_source;
  Relationships& m_out;
};

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string relationshipsPartOf(const std::string& part) {
  const auto slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// The source is the part that relative targets start from; an empty one stands for the package
// root.
Relationships readRelationships(const XlsxPackage& package, const std::string& relsPart, const std::string& source) {
  Relationships rels;
  RelationshipsHandler handler(source, rels);
  parseXmlPart(package, relsPart, handler);
  return rels;
}

// A sheet as the workbook part lists it, before its relationship Id is looked up.
struct SheetRef {
  std::string name;
  std::string relId;
};

// Gathers the sheets in document order, along with the date system, which stays D1900 when no
// date1904 flag is given.
class WorkbookHandler : public XmlHandler {
 public:
  std::vector<SheetRef> sheets;
  DateSystem dateSystem = DateSystem::D1900;

  void start(const XmlName& name, const XmlAttributes& attrs) override {
    if (name.is("workbookPr")) {
      if (const char* flag = attrs.find("date1904")) {
        const auto is1904 = parseXmlBoolean(flag);
        // Guessing here would shift every date of the workbook by the 1462 days between the two
        // systems.
        if (!is1904) throw OpenError("its date1904 flag \"" + std::string(flag) + "\" is not a boolean");
        dateSystem = *is1904 ? DateSystem::D1904 : DateSystem::D1900;
      }
    } else if (name.is("sheets")) {
      m_inSheets = true;
    } else if (m_inSheets && name.is("sheet")) {
      const char* sheetName = attrs.find("name");
      const char* relId = attrs.find("id", XmlNs::Relationships);
      if (sheetName == nullptr || relId == nullptr) throw OpenError("a sheet lacks its name or its r:id");
      sheets.push_back({sheetName, relId});
    }
  }
  void end(const XmlName& name) override {
    if (name.is("sheets")) m_inSheets = false;
  }
  void text(std::string_view) override {}

 private:
  bool m_inSheets = false;
};

// Zip entries are found whatever the case of their names.
bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A sheet whose relationship points at the workbook part or at a part of
// relationships would read as an empty sheet: no sheet is there.
void checkSheetPart(const std::string& sheetName, const std::string& part, const std::string& workbookPart) {
  // This throws, so the checks below go on only while nothing is wrong.
  const auto refused = [&](const std::string& what) {
    throw OpenError("sheet \"" + sheetName + "\" refers to " + what + " " + part + ", which holds no sheet");
  };
  if (sameName(part, workbookPart)) refused("the workbook part");
  constexpr std::string_view kRels = ".rels";
  // The size test keeps the subtraction from wrapping on a part name shorter than the suffix.
  if (part.size() >= kRels.size() && sameName(std::string_view(part).substr(part.size() - kRels.size()), kRels)) {
    refused("the relationships part");
  }
}

// Takes the short name typeName gives, so transitional and strict types land on the same kind.
XlsxSheetKind kindOf(const std::string& type) {
  if (type == "worksheet") return XlsxSheetKind::Worksheet;
  if (type == "chartsheet") return XlsxSheetKind::Chartsheet;
  return XlsxSheetKind::Other;  // dialog and macro sheets
}

}  // namespace

// Joins the target to the folder of the source, then drops empty and "." segments and lets ".."
// remove the one before: "../media/a.png" from "xl/worksheets/sheet1.xml" is "xl/media/a.png".
std::string resolveTarget(const std::string& source, const std::string& target) {
  std::string path;
  if (target.empty() || target[0] != '/') {
    const auto slash = source.rfind('/');
    if (slash != std::string::npos) path = source.substr(0, slash + 1);
  }
  path += target;
  // The segments are views into path, which must stay unchanged until the result is joined.
  std::vector<std::string_view> segments;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // From "xl/workbook.xml", "../../a.xml" removes "xl" and then finds nothing left to remove.
      if (segments.empty()) throw OpenError("the relationship target \"" + target + "\" leaves the package");
      segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const auto segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

XlsxWorkbook readXlsxWorkbook(const XlsxPackage& package) {
  // A package without its own relationships still names its workbook where
  // every producer puts it.
  std::string workbookPart = "xl/workbook.xml";
  if (package.has("_rels/.rels")) {
    const Relationships root = readRelationships(package, "_rels/.rels", "");
    // The default path is dropped: a package that has relationships must name its workbook there.
    workbookPart.clear();
    for (const auto& [id, rel] : root) {
      // The map is ordered by Id as text, so among several matches the last in that order wins,
      // "rId2" over "rId10".
      if (rel.type == "officeDocument" && !rel.part.empty()) workbookPart = rel.part;
    }
    if (workbookPart.empty()) throw OpenError("its package relationships name no workbook part");
  }
  WorkbookHandler handler;
  parseXmlPart(package, workbookPart, handler);
  // This has to wait until the workbook part is known, as both the place of its relationships and
  // their relative targets depend on it.
  const Relationships rels = readRelationships(package, relationshipsPartOf(workbookPart), workbookPart);

  XlsxWorkbook workbook;
  workbook.dateSystem = handler.dateSystem;
  for (const SheetRef& sheet : handler.sheets) {
    const auto rel = rels.find(sheet.relId);
    // An unknown Id and an external target are refused alike, since neither leads to a part.
    if (rel == rels.end() || rel->second.part.empty()) {
      throw OpenError("sheet \"" + sheet.name + "\" refers to relationship " + sheet.relId +
                      ", which the workbook does not have");
    }
    checkSheetPart(sheet.name, rel->second.part, workbookPart);
    workbook.sheets.push_back({sheet.name, kindOf(rel->second.type), rel->second.part});
  }
  for (const auto& [id, rel] : rels) {
    // As with the workbook part, the last match in Id order wins; without a match the path stays
    // empty.
    if (rel.type == "sharedStrings" && !rel.part.empty()) workbook.sharedStringsPart = rel.part;
  }
  return workbook;
}

}  // namespace ratedesk
