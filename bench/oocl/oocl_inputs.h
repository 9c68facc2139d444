// The generated inputs of the OOCL benchmarks, written as .xlsx packages.
#pragma once

#include <cstddef>
#include <string>

namespace ratedesk::bench {

// A rate sheet "SB Rates" of dataRows rows: origins merged over blocks of
// five rows, one to three ports an origin (now and then one the table
// lacks), every destination key and one that is none. Exits the process
// when the file cannot be written.
void writeOoclRateSheet(const std::string& path, std::size_t dataRows);

// A 2,000-row port table "Ports" whose names the sheet uses lie at its end.
void writeOoclPortTable(const std::string& path);

}  // namespace ratedesk::bench
