// The BIFF records of an .xls behind a sound compound file built by the
// harness: the input is the "Workbook" stream, so that every mutation reaches
// the records rather than breaking the container. Every input reads or
// fails with OpenError, and a sheet that reads keeps the sheet invariants.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sheets/errors.h"
#include "sheets/xls/xls_reader.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/xls/xls_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ratedesk::test::Bytes stream(data, data + size);
  const ratedesk::test::Bytes file = ratedesk::test::compoundFile({{"Workbook", stream}}).bytes;
  try {
    ratedesk::fuzz::checkSheet(ratedesk::readXlsFirstSheet(std::span<const std::uint8_t>(file)));
  } catch (const ratedesk::OpenError&) {}
  return 0;
}
