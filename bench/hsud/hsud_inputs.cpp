#include "bench/hsud/hsud_inputs.h"

#include <string>
#include <utility>
#include <vector>

#include "sheets/writing/output_book.h"

namespace ratedesk::bench {

namespace {

const std::vector<std::string> kOrigins = {"Busan",      "Kobe",         "Shanghai", "Ningbo",  "Xiamen", "Shekou",
                                           "Hong Kong",  "Kaohsiung",    "Qingdao",  "Tianjin", "Dalian", "Singapore",
                                           "Port Klang", "Laem Chabang", "Haiphong", "Yokohama"};
const std::vector<std::string> kDestinations = {"Sydney",   "Melbourne",  "Brisbane",  "Fremantle",
                                                "Adelaide", "Auckland",   "Lyttelton", "Napier",
                                                "Tauranga", "Wellington", "Noumea",    "Suva"};

// Port table columns, counted from 1.
constexpr std::size_t kCode = 1;  // A
constexpr std::size_t kName = 5;  // E

}  // namespace

void writeHsudPortTable(const std::string& path) {
  OutputBook table;
  table.set(1, kCode, Value::text("Code"));
  table.set(1, kName, Value::text("Port Name"));
  // Filler rows first, so that the names the sheet uses lie deep in the table.
  std::size_t row = 2;
  // Fills rows 2 to 1971, so the 28 real ports take rows 1972 to 1999.
  for (; row < 1972; ++row) {
    table.set(row, kCode, Value::text("XX" + std::to_string(row)));
    table.set(row, 2, Value::text("Country " + std::to_string(row % 90)));
    table.set(row, kName, Value::text("Port Number " + std::to_string(row) + ", Region " + std::to_string(row % 40)));
  }
  // Runs on across both lists: Busan gets PC1 and the name "Busan, 1", Sydney PC17, Suva PC28.
  std::size_t code = 0;
  for (const auto* ports : {&kOrigins, &kDestinations}) {
    for (const std::string& port : *ports) {
      table.set(row, kCode, Value::text("PC" + std::to_string(++code)));
      // The row moves on in this second call, after the code has been written, so that code and
      // name share a row.
      table.set(row++, kName, Value::text(port + ", " + std::to_string(code)));
    }
  }
  table.save(path);
}

namespace {

// A port text of `count` names from `ports`, starting at `first`.
std::string portText(const std::vector<std::string>& ports, std::size_t first, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) {
    // Odd places get a comma and a space, even ones a comma and a line break, so four names fill
    // two lines of two. The names themselves must stay free of commas.
    if (k > 0) text += k % 2 == 1 ? ", " : ",\n";
    text += ports[(first + k) % ports.size()];
  }
  return text;
}

// Sheet columns, counted from 1 (the job reads H, M, R, S and AD).
constexpr std::size_t kPol = 8;
constexpr std::size_t kPod = 13;
constexpr std::size_t kSize = 18;
constexpr std::size_t kType = 19;
constexpr std::size_t kRate = 30;

}  // namespace

void writeHsudRateSheet(const std::string& path, std::size_t dataRows) {
  OutputBook sheet;
  sheet.set(1, 1, Value::text("HSUD RATE AGREEMENT - ASIA TO OCEANIA"));
  sheet.set(3, 2, Value::text("Agr. Eff. Date"));
  sheet.set(3, 3, Value::number(45352.0));
  sheet.set(4, 3, Value::number(45382.0));
  const std::vector<std::pair<std::size_t, std::string>> header = {{1, "No."},     {2, "Service"},  {kPol, "POL"},
                                                                   {kPod, "POD"},  {kSize, "Size"}, {kType, "Type"},
                                                                   {22, "T/Time"}, {kRate, "Rate"}, {31, "Remarks"}};
  for (const auto& [col, text] : header) sheet.set(7, col, Value::text(text));
  sheet.set(8, kRate, Value::text("USD/box"));
  const std::size_t first = 10;  // three rows below the label
  for (std::size_t i = 0; i < dataRows; ++i) {
    const std::size_t row = first + i;
    // One to three names: i = 1 gives "Kobe, Shanghai", and the next line puts the region in
    // front.
    std::string pol = portText(kOrigins, i, 1 + i % 3);
    if (i % 4 == 1) pol = "North Asia: " + pol;
    if (i % 29 == 0) pol += ", Atlantis";  // a POL mismatch
    // Steps of 7 through 12 destinations reach all of them as the start, since 7 and 12 share no
    // factor.
    std::string pod = portText(kDestinations, i * 7, 1 + (i / 3) % 4);
    if (i % 5 == 2) pod += " (via Singapore)";
    if (i % 31 == 0) pod = "Lemuria, " + pod;  // a POD mismatch
    sheet.set(row, 1, Value::number(static_cast<double>(i + 1)));
    sheet.set(row, 2, Value::text(i % 2 == 0 ? "AAX" : "NZX"));
    sheet.set(row, kPol, Value::text(pol));
    sheet.set(row, kPod, Value::text(pod));
    // The size column mixes types on purpose of the data: the number 40 with HC on every third
    // row, the texts 20 and 40 with GP on the others.
    if (i % 3 == 0) {
      sheet.set(row, kSize, Value::number(40.0));
      sheet.set(row, kType, Value::text("HC"));
    } else {
      sheet.set(row, kSize, Value::text(i % 3 == 1 ? "20" : "40"));
      sheet.set(row, kType, Value::text("GP"));
    }
    sheet.set(row, 22, Value::number(static_cast<double>(12 + i % 20)));
    sheet.set(row, kRate, Value::number(950.5 + static_cast<double>(i % 700)));
    if (i % 10 == 0) sheet.set(row, 31, Value::text("Subject to GRI and PSS"));
  }
  sheet.save(path);
}

}  // namespace ratedesk::bench
