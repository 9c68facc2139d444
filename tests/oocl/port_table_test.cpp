/*
 * Checks how a port table is built from a sheet or a workbook file and how a port name finds its
 * code. The in-memory tests turn a list of rows into a sheet, build a table from it and look keys
 * up as text. The file tests load through the current table path instead, which is shared state: a
 * scoped object redirects it, and the default is relative to the working directory, which another
 * scoped object switches. Running the same rows in both name modes shows where they differ: Oocl
 * matches the full name, while Hsud cuts it at the comma and rejects names that are not text.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/port_table.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// The code a key finds, in the golden text form, or "miss".
std::string found(const PortTable& table, const std::string& key) {
  // A null pointer is a miss. A match whose code cell is blank is still a match and prints
  // "empty", so the tests can tell the two apart.
  const Value* code = table.lookup(key);
  return code == nullptr ? "miss" : test::describe(*code);
}

struct Row {
  Value code;
  Value name;
};

// Writes each code to column A and each name to column E at the row's own index.
Sheet sheetOf(const std::vector<std::optional<Row>>& rows) {
  SheetBuilder builder;
  for (std::uint32_t r = 0; r < rows.size(); ++r) {
    // The index still advances, so a skipped row stays in the sheet as a blank row and the rows
    // after it keep their numbers.
    if (!rows[r]) continue;
    // The setter follows the value's kind; an empty value matches none of the three and leaves its
    // cell unset.
    const auto put = [&](std::uint32_t col, const Value& v) {
      if (v.kind() == CellKind::Text) builder.setText(r, col, v.text());
      if (v.kind() == CellKind::Number) builder.setNumber(r, col, v.number());
      if (v.kind() == CellKind::Boolean) builder.setBoolean(r, col, v.number() != 0);
    };
    put(0, rows[r]->code);
    put(4, rows[r]->name);
  }
  builder.setText(0, 1, "Country");  // columns B to D are never read
  return std::move(builder).finish();
}

// The order matters. CNSHA stands above XXDUP to show that the first match wins, and the blank row
// stands above XXEMP, so the key "" must give "empty" and not XXEMP. The Kaohsiung row must stay
// at index 4, which the lookup test reads directly.
const std::vector<std::optional<Row>> kRows = {
    Row{Value::text("Code"), Value::text("Port Name")},
    Row{Value::text("CNSHA"), Value::text("SHANGHAI")},
    Row{Value::text("XXDUP"), Value::text("SHANGHAI")},
    Row{Value::number(4001), Value::text("NUMERIC")},
    Row{Value::text("TWKHH"), Value::text("KAOHSIUNG, TAIWAN")},
    Row{Value::text("KRPUS"), Value::text("BUSAN ,KOREA")},
    std::nullopt,  // an empty row: code "" under the name ""
    Row{Value::text("XXEMP"), Value::text("")},
    Row{Value::text("XXLOW"), Value::text("Ningbo")},
    Row{Value::text(" CNXMN "), Value::text(" XIAMEN")},
};

struct LookupCase {
  std::string key;
  std::string oocl;
  std::string hsud;
};

// Hsud keeps what stands before the comma and trims nothing: "BUSAN ,KOREA" becomes "BUSAN " with
// its space, so the key "BUSAN" misses in both modes.
TEST(PortTable, LookupsByFirstExactMatchInBothModes) {
  const std::vector<LookupCase> cases = {
      {"SHANGHAI", "text \"CNSHA\"", "text \"CNSHA\""},  // the upper of two rows wins
      {"Port Name", "text \"Code\"", "text \"Code\""},   // the heading row takes part
      {"NUMERIC", "number 4001.0", "number 4001.0"},     // a numeric code stays a number
      {"KAOHSIUNG, TAIWAN", "text \"TWKHH\"", "miss"},
      {"KAOHSIUNG", "miss", "text \"TWKHH\""},
      {"BUSAN ", "miss", "text \"KRPUS\""},  // the space before the comma stays
      {"BUSAN", "miss", "miss"},
      {"", "empty", "empty"},  // the empty row's empty code
      {"Ningbo", "text \"XXLOW\"", "text \"XXLOW\""},
      {"NINGBO", "miss", "miss"},                           // no case change inside the table
      {" XIAMEN", "text \" CNXMN \"", "text \" CNXMN \""},  // nothing trimmed, codes unchanged
      {"XIAMEN", "miss", "miss"},
      {"shanghai", "miss", "miss"},
  };
  const PortTable oocl = portTableFromSheet(sheetOf(kRows), PortNames::Oocl);
  const PortTable hsud = portTableFromSheet(sheetOf(kRows), PortNames::Hsud);
  // The heading and the blank row count as entries too. The sizes are asserted first because
  // names()[4] is read below.
  ASSERT_EQ(oocl.codes().size(), kRows.size());
  ASSERT_EQ(oocl.names().size(), kRows.size());
  for (const LookupCase& c : cases) {
    EXPECT_EQ(found(oocl, c.key), c.oocl) << "OOCL key \"" << c.key << "\"";
    EXPECT_EQ(found(hsud, c.key), c.hsud) << "HSUD key \"" << c.key << "\"";
  }
  EXPECT_EQ(test::describe(hsud.names()[4]), "text \"KAOHSIUNG\"");
  EXPECT_EQ(test::describe(oocl.names()[4]), "text \"KAOHSIUNG, TAIWAN\"");
}

// Oocl keeps the number 7 as a number, so neither "7" nor "7.0" finds it. Hsud refuses the whole
// table over one such name, be it a number or a boolean.
TEST(PortTable, NonTextNamesNeverMatchForOoclAndFailHsud) {
  std::vector<std::optional<Row>> rows = {Row{Value::text("CNSHA"), Value::text("SHANGHAI")},
                                          Row{Value::text("XXNUM"), Value::number(7)}};
  const PortTable oocl = portTableFromSheet(sheetOf(rows), PortNames::Oocl);
  EXPECT_EQ(test::describe(oocl.names()[1]), "number 7.0");
  EXPECT_EQ(found(oocl, "7"), "miss");
  EXPECT_EQ(found(oocl, "7.0"), "miss");
  EXPECT_THROW(portTableFromSheet(sheetOf(rows), PortNames::Hsud), SheetError);
  rows[1] = Row{Value::text("XXBOOL"), Value::boolean(true)};
  EXPECT_THROW(portTableFromSheet(sheetOf(rows), PortNames::Hsud), SheetError);
}

// A sheet without cells gives an empty table, but one that has cells and ends before column E is
// an error, not a table of blank names.
TEST(PortTable, SheetShapes) {
  EXPECT_TRUE(portTableFromSheet(Sheet(), PortNames::Oocl).codes().empty());
  SheetBuilder narrow;
  narrow.setText(0, 0, "CNSHA");
  narrow.setText(0, 3, "SHANGHAI");  // column D: there is no column E
  EXPECT_THROW(portTableFromSheet(std::move(narrow).finish(), PortNames::Oocl), SheetError);
}

// Switches the working directory for the test's lifetime.
class InFolder {
 public:
  // The old directory is saved in the initialiser, before the body switches to the new one.
  explicit InFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(m_previous); }

 private:
  std::filesystem::path m_previous;
};

TEST(PortTableFile, LoadsPortCodesXlsxFromTheWorkingDirectoryAfresh) {
  test::ScratchDir dir;
  // Declared after the scratch folder, so it is destroyed first and the process has left the
  // folder by the time dir goes.
  InFolder here(dir.path());
  EXPECT_THROW(loadPortTable(PortNames::Oocl), OpenError);  // not there yet
  std::filesystem::copy_file(test::sourcePath("tests/oocl/port_codes.xlsx"), dir.path() / "port_codes.xlsx");
  const PortTable table = loadPortTable(PortNames::Oocl);
  ASSERT_EQ(table.codes().size(), 10U);
  EXPECT_EQ(found(table, "Port Name"), "text \"Code\"");
  EXPECT_EQ(found(table, "SHANGHAI"), "text \"CNSHA\"");
  EXPECT_EQ(found(table, "NUMERIC"), "number 4001.0");
  EXPECT_EQ(found(table, "KAOHSIUNG, TAIWAN"), "text \"TWKHH\"");
  EXPECT_EQ(found(table, "7"), "miss");
  // Every run reads the file again.
  // (Removed first: mingw-w64's libstdc++ refuses overwrite_existing.)
  std::filesystem::remove(dir.path() / "port_codes.xlsx");
  std::filesystem::copy_file(test::sourcePath("tests/oocl/port_tables/commas.xlsx"), dir.path() / "port_codes.xlsx");
  // The new file has "SHANGHAI, CHINA" where the old one had "SHANGHAI". The miss therefore proves
  // that the second file was read and no earlier table reused.
  EXPECT_EQ(found(loadPortTable(PortNames::Oocl), "SHANGHAI"), "miss");
}

TEST(PortTableFile, ScopedLocationAndTheFilesOfEachShape) {
  // The redirection ends when the lambda returns, so each call starts from the default path; the
  // last check of this test relies on that.
  const auto table = [](const std::string& name, PortNames mode) {
    ScopedPortTablePath location(test::sourcePath("tests/oocl/port_tables/" + name));
    return loadPortTable(mode);
  };
  const PortTable commas = table("commas.xlsx", PortNames::Hsud);
  ASSERT_EQ(commas.codes().size(), 4U);  // the empty row is an entry
  EXPECT_EQ(found(commas, "SHANGHAI"), "text \"CNSHA\"");
  EXPECT_EQ(found(commas, "BUSAN "), "text \"KRPUS\"");
  EXPECT_EQ(found(commas, ""), "empty");
  EXPECT_EQ(found(table("commas.xlsx", PortNames::Oocl), "SHANGHAI, CHINA"), "text \"CNSHA\"");
  EXPECT_TRUE(table("empty.xlsx", PortNames::Oocl).codes().empty());
  // The sheet stops at column D, so the load fails as it does for the narrow sheet built in
  // memory.
  EXPECT_THROW(table("four_columns.xlsx", PortNames::Oocl), SheetError);
  EXPECT_EQ(found(table("number_name.xlsx", PortNames::Oocl), "NINGBO"), "miss");
  // A date in column E fails an HSUD load; a missing table fails to open.
  const std::string dateName = test::failureReason<SheetError>([&] { table("number_name.xlsx", PortNames::Hsud); });
  // The reason has to name the offending cell so that a user can find it in the workbook.
  EXPECT_NE(dateName.find("E2"), std::string::npos) << "the reason: " << dateName;
  const std::string missing = test::failureReason<OpenError>([&] { table("missing.xlsx", PortNames::Oocl); });
  EXPECT_NE(missing.find("port table"), std::string::npos) << "the reason: " << missing;
  EXPECT_EQ(currentPortTablePath(), "port_codes.xlsx");  // restored
}

}  // namespace
}  // namespace ratedesk
