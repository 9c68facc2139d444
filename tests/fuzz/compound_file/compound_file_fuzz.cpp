// The compound file on raw bytes: the header, FAT, DIFAT, directory and
// mini FAT, then every stream the readers ask for, read whole. Every input
// opens or fails with OpenError; no stream is larger than the file (chains
// never repeat a sector), and a read past a stream's end fails.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sheets/errors.h"
#include "sheets/xls/compound_file.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using ratedesk::fuzz::check;

constexpr std::string_view kNames[] = {"Workbook", "Book", "EncryptionInfo", "EncryptedPackage",
                                       "\x05SummaryInformation"};

void readWhole(const ratedesk::CompoundStream& stream, std::size_t fileSize) {
  // A mini stream lives in the root's, which lives in the file.
  check(stream.size() <= fileSize, "no stream is larger than the file");
  std::vector<std::uint8_t> buffer(4096);
  for (std::uint64_t at = 0; at < stream.size(); at += buffer.size()) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), stream.size() - at));
    stream.read(at, n, buffer.data());
  }
  bool refused = false;
  try {
    stream.read(stream.size(), 1, buffer.data());
  } catch (const ratedesk::OpenError&) {
    refused = true;
  }
  check(refused, "a read past a stream's end fails");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ratedesk::BufferSource source(std::span<const std::uint8_t>(data, size));
  try {
    const ratedesk::CompoundFile file(source);
    for (const std::string_view name : kNames) {
      if (!file.hasStream(name)) continue;
      try {
        readWhole(file.openStream({name}), size);
      } catch (const ratedesk::OpenError&) {}
    }
  } catch (const ratedesk::OpenError&) {}
  return 0;
}
