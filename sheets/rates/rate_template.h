// The rate template: the 25 columns that CargoWise imports rate lines from.
#pragma once

#include <array>
#include <string_view>

namespace ratedesk {

inline constexpr std::array<std::string_view, 25> kRateTemplate = {"Origin",     "Dest.",       "Via",
                                                                   "Mode",       "Curr.",       "Carrier Organisation",
                                                                   "Cont/ULD",   "Cont.Class",  "Srv.Lvl.",
                                                                   "Car.Lvl.",   "Comm.Code",   "Ctrl.Cus.",
                                                                   "Consignor",  "Consignee",   "Units",
                                                                   "T/Time",     "Freq.",       "Freq.Unit",
                                                                   "Start Date", "Expiry Date", "Contract Number",
                                                                   "Dest.P/C",   "Cross-Trade", "Is Pub.",
                                                                   "Origin P/C"};

// Columns of the template by name, counted from 1.
namespace template_column {
inline constexpr int kOrigin = 1;
inline constexpr int kDest = 2;
inline constexpr int kVia = 3;
inline constexpr int kMode = 4;
inline constexpr int kCurrency = 5;
inline constexpr int kCarrierOrganisation = 6;
inline constexpr int kContainer = 7;
inline constexpr int kContainerClass = 8;
inline constexpr int kServiceLevel = 9;
inline constexpr int kCommodityCode = 11;
inline constexpr int kStartDate = 19;
inline constexpr int kExpiryDate = 20;
inline constexpr int kContractNumber = 21;
}  // namespace template_column

// A template cell that every rate line of a carrier carries with the same text.
struct FixedText {
  int column;
  std::string_view text;
};

}  // namespace ratedesk
