#include "compare/difference_json.h"

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace ratedesk {

using nlohmann::ordered_json;

nlohmann::ordered_json valueJson(const Value& value) {
  switch (value.kind()) {
    case CellKind::Number: return value.number();
    case CellKind::Boolean:
    case CellKind::Error: return static_cast<long long>(value.number());
    case CellKind::Empty:
    case CellKind::Text: break;
  }
  return value.text();
}

void writeValueJson(JsonWriter& json, const Value& value) {
  switch (value.kind()) {
    case CellKind::Number: return json.number(value.number());
    case CellKind::Boolean:
    case CellKind::Error: return json.number(static_cast<std::int64_t>(value.number()));
    case CellKind::Empty:
    case CellKind::Text: break;
  }
  json.string(value.text());
}

namespace {

constexpr std::string_view kKeys[] = {"Origin", "Destination", "Cubic_Value", "Old_Rate", "New_Rate"};

// An ordered_json object looks a key up by walking every key before it, so
// building one key by key takes time growing with the square of its size.
// The keys here are new by construction: they are appended to the object's
// list of members directly, in order.
ordered_json objectOf(ordered_json::object_t members) {
  ordered_json out = ordered_json::object();
  out.get_ref<ordered_json::object_t&>() = std::move(members);
  return out;
}

// The differences written while goOn() gives true after each of them, each
// text handed to check first (when there is one).
void writeDifferences(JsonWriter& json, const RateDifferenceList& differences, void (*check)(std::string_view),
                      const std::function<bool()>& goOn) {
  json.beginObject();
  differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    json.key(std::to_string(number));
    json.beginObject();
    const Value* values[] = {&d.origin, &d.destination, &d.container, &d.oldRate, &d.newRate};
    for (std::size_t i = 0; i < 5; ++i) {
      json.key(kKeys[i]);
      if (check != nullptr && values[i]->isText()) check(values[i]->text());
      writeValueJson(json, *values[i]);
    }
    json.endObject();
    return goOn();
  });
  json.endObject();
}

// A stream's end that keeps no byte, only their count.
class ByteCount : public std::streambuf {
 public:
  std::uint64_t bytes() const { return m_bytes; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    m_bytes += static_cast<std::uint64_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++m_bytes;
    return traits_type::not_eof(c);
  }

 private:
  std::uint64_t m_bytes = 0;
};

}  // namespace

nlohmann::ordered_json differenceJson(const DifferenceValues& difference) {
  ordered_json::object_t entry;
  entry.reserve(5);
  entry.emplace_back(kKeys[0], valueJson(difference.origin));
  entry.emplace_back(kKeys[1], valueJson(difference.destination));
  entry.emplace_back(kKeys[2], valueJson(difference.container));
  entry.emplace_back(kKeys[3], valueJson(difference.oldRate));
  entry.emplace_back(kKeys[4], valueJson(difference.newRate));
  return objectOf(std::move(entry));
}

nlohmann::ordered_json differencesJson(const RateDifferenceList& differences) {
  ordered_json::object_t numbered;
  numbered.reserve(differences.size());
  differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    numbered.emplace_back(std::to_string(number), differenceJson(d));
    return true;
  });
  return objectOf(std::move(numbered));
}

void writeDifferencesJson(JsonWriter& json, const RateDifferenceList& differences) {
  writeDifferences(json, differences, nullptr, [] { return true; });
}

void writeDifferencesJson(JsonWriter& json, const RateDifferenceList& differences, void (*check)(std::string_view text),
                          const std::function<bool()>& goOn) {
  writeDifferences(json, differences, check, goOn);
}

std::uint64_t differencesJsonBytes(const RateDifferenceList& differences, std::uint64_t limit) {
  // The text itself, written and counted rather than kept.
  ByteCount count;
  std::ostream out(&count);
  {
    JsonWriter json(out);
    writeDifferences(json, differences, nullptr, [&] { return count.bytes() + json.buffered() <= limit; });
  }
  return count.bytes();
}

}  // namespace ratedesk
