// JsonWriter against nlohmann's dump. The input is read as a list of values,
// each picked by a byte: a text of the bytes that follow (any bytes: escapes,
// UTF-8 cut off or invalid), a double of the next eight bytes' bits, a short
// decimal (n / 10^s from the next bytes, the kind of value printed without
// Grisu2, and its neighbours a unit in the last place away), a whole double,
// an integer or a boolean; every fourth value is wrapped in an array of its
// own. The writer's text of the list must be nlohmann's, and the short-decimal
// path must print a double it accepts as nlohmann does.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sheets/text/json_tree.h"
#include "sheets/text/json_writer.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using nlohmann::ordered_json;
using ratedesk::fuzz::check;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool atEnd() const { return m_at >= m_size; }
  std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::uint64_t word() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
    return v;
  }
  std::string text(std::size_t n) {
    n = std::min(n, m_size - std::min(m_at, m_size));
    std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return out;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

void checkShortDecimal(double v) {
  if (!std::isfinite(v) || v == 0) return;
  const double magnitude = std::fabs(v);
  char mine[32];
  char theirs[64];
  const char* mineEnd = ratedesk::writeShortDecimal(mine, magnitude);
  if (mineEnd == nullptr) return;
  const char* theirsEnd = nlohmann::detail::to_chars(theirs, theirs + sizeof theirs, magnitude);
  check(std::string_view(mine, static_cast<std::size_t>(mineEnd - mine)) ==
            std::string_view(theirs, static_cast<std::size_t>(theirsEnd - theirs)),
        "a short decimal prints as nlohmann prints it");
}

ordered_json value(Input& in) {
  switch (in.byte() % 7) {
    case 0: return in.text(in.byte() % 48);
    case 1: return std::bit_cast<double>(in.word());
    case 2: {
      const std::uint64_t n = in.word() % 20'000'000;
      static constexpr double kScale[] = {1e1, 1e2, 1e3, 1e4, 1e5};
      const std::uint8_t pick = in.byte();
      double v = static_cast<double>(n) / kScale[pick % 5];
      if ((pick & 0x10) != 0) v = std::nextafter(v, 0.0);
      if ((pick & 0x20) != 0) v = std::nextafter(v, 1e300);
      if ((pick & 0x40) != 0) v = -v;
      return v;
    }
    case 3: return static_cast<double>(static_cast<std::int64_t>(in.word()) >> (in.byte() % 64));
    case 4: return static_cast<std::int64_t>(in.word());
    case 5: return in.word();
    default: return (in.byte() & 1) != 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  ordered_json all = ordered_json::array();
  for (int i = 0; !in.atEnd(); ++i) {
    ordered_json v = value(in);
    if (v.is_number_float()) checkShortDecimal(v.get<double>());
    all.push_back(i % 4 == 3 ? ordered_json::array({std::move(v)}) : std::move(v));
  }
  std::ostringstream stream;
  {
    ratedesk::JsonWriter json(stream);
    ratedesk::writeJson(json, all);
  }
  check(stream.str() == all.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
        "JsonWriter writes nlohmann's bytes");
  return 0;
}
