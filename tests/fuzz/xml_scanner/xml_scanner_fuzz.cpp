// The XML scanner on raw bytes. Every input scans or fails with OpenError,
// and the outcome does not depend on how the input arrives: scanned whole
// (with its size as the buffer hint) and in small pieces (with a hint far
// too small, so that the buffer must grow), it gives the same elements,
// attributes and text, or the same failure. Elements open and close in order,
// and what the callbacks and the reasons see is valid UTF-8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/errors.h"
#include "sheets/text/utf8_text.h"
#include "sheets/xlsx/xml_scanner.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using ratedesk::fuzz::check;

struct Log : ratedesk::XmlScanCallbacks {
  std::string events;
  std::string pending;
  std::vector<std::string> open;
  void flush() {
    if (!pending.empty()) events += "text[" + pending + "]\n";
    pending.clear();
  }
  void start(const char* name, const char** attrs) override {
    check(name != nullptr && *name != '\0', "an element has a name");
    flush();
    events += std::string("start ") + name;
    for (const char** a = attrs; *a != nullptr; a += 2) {
      check(a[1] != nullptr, "every attribute has a value");
      events += std::string(" ") + a[0] + "=[" + a[1] + "]";
    }
    events += "\n";
    open.emplace_back(name);
  }
  void end(const char* name) override {
    check(!open.empty() && open.back() == name, "an end matches the innermost open element");
    open.pop_back();
    flush();
    events += std::string("end ") + name + "\n";
  }
  bool wantsText() const override { return true; }
  void text(std::string_view piece) override {
    check(!open.empty(), "text lies inside an element");
    pending += piece;
  }
};

// "error: REASON" or the event log.
std::string scan(std::string_view xml, std::size_t piece, std::size_t hint) {
  Log log;
  std::size_t at = 0;
  try {
    ratedesk::scanXml(
        [&](char* buffer, std::size_t capacity) {
          const std::size_t n = std::min({piece, capacity, xml.size() - at});
          std::memcpy(buffer, xml.data() + at, n);
          at += n;
          return n;
        },
        log, hint);
  } catch (const ratedesk::OpenError& e) {
    return std::string("error: ") + e.what();
  }
  check(log.open.empty(), "a document that scans closes every element");
  log.flush();
  return log.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  const std::string whole = scan(xml, xml.size() + 1, xml.size());
  const std::string pieces = scan(xml, 1 + size % 13, 1);
  check(whole == pieces, "the scan does not depend on how the input is cut");
  check(ratedesk::validUtf8Prefix(whole) == whole.size(), "names, values, text and reasons are valid UTF-8");
  return 0;
}
