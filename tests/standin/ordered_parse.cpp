/*
 * Builds an ordered JSON value from the events of nlohmann's SAX parser. Scalars and newly opened
 * containers both go through place(), which puts them into the innermost open container, or makes
 * them the root when none is open. Opening a container pushes it on a stack and closing it pops
 * it, so the top of the stack is where the next value belongs. A builder serves one parse.
 */
#include "tests/standin/ordered_parse.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ratedesk::standin {

namespace {

using nlohmann::ordered_json;

class OrderedBuilder : public nlohmann::json_sax<ordered_json> {
 public:
  // The root of the tree. The stack holds pointers into it, so it must stay where it is until
  // parsing ends.
  ordered_json result;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  // Texts are copied: the parser reuses its buffer, which keeps its capacity.
  bool string(string_t& value) override { return put(value); }
  bool binary(binary_t& value) override { return put(ordered_json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(ordered_json::object()); }
  bool start_array(std::size_t) override { return open(ordered_json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // Only remembers the name; the member is created when its value arrives and place() reads the
  // name back.
  bool key(string_t& value) override {
    m_open.back().key = value;
    return true;
  }
  // Returning false ends the parse, and the flag tells parseInOrder to drop what was built so far.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    m_failed = true;
    return false;
  }

  bool failed() const { return m_failed; }

 private:
  // Objects up to this size find a key by looking at each; larger ones keep
  // an index.
  static constexpr std::size_t kIndexedFrom = 16;

  struct Open {
    // Stays valid while the container is open: new values go into the innermost container, so the
    // parent's storage cannot grow until this one is closed.
    ordered_json* value;
    std::string key;  // the key of the member to come, in an object
    // Maps a key to its position in the object; null while the object is small.
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
  };

  // Places a value where the next one goes; gives where it now is.
  ordered_json* place(ordered_json value) {
    if (m_open.empty()) {
      result = std::move(value);
      return &result;
    }
    Open& parent = m_open.back();
    if (parent.value->is_array()) {
      auto& items = parent.value->get_ref<ordered_json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    auto& members = parent.value->get_ref<ordered_json::object_t&>();
    // With {"a":1,"b":2,"a":3} the third value finds position 0, and the result is {"a":3,"b":2}.
    if (const auto at = find(parent, members)) {
      // A key given twice: the last value, at the first one's place.
      ordered_json& member = (members.begin() + static_cast<std::ptrdiff_t>(*at))->second;
      member = std::move(value);
      return &member;
    }
    // This has to come before the append, while members.size() is still the position the new
    // member will get.
    if (parent.index) parent.index->emplace(parent.key, members.size());
    members.emplace_back(parent.key, std::move(value));
    // The sixteenth member triggers the index, which then takes in all sixteen. Members are not
    // removed during a parse, so the stored positions stay right.
    if (!parent.index && members.size() >= kIndexedFrom) {
      parent.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      std::size_t i = 0;
      for (const auto& member : members) parent.index->emplace(member.first, i++);
    }
    return &members.back().second;
  }

  static std::optional<std::size_t> find(const Open& parent, const ordered_json::object_t& members) {
    if (parent.index) {
      const auto found = parent.index->find(parent.key);
      if (found == parent.index->end()) return std::nullopt;
      return found->second;
    }
    std::size_t i = 0;
    for (const auto& member : members) {
      if (member.first == parent.key) return i;
      ++i;
    }
    return std::nullopt;
  }

  template <class V>
  bool put(V&& value) {
    place(ordered_json(std::forward<V>(value)));
    return true;
  }

  bool open(ordered_json empty) {
    // place() runs before the push, so it still sees the parent on top of the stack.
    m_open.push_back({place(std::move(empty)), {}, nullptr});
    return true;
  }

  bool close() {
    m_open.pop_back();
    return true;
  }

  std::vector<Open> m_open;
  bool m_failed = false;
};

}  // namespace

nlohmann::ordered_json parseInOrder(std::string_view text) {
  OrderedBuilder builder;
  const bool parsed = ordered_json::sax_parse(text.begin(), text.end(), &builder);
  if (!parsed || builder.failed()) return ordered_json(ordered_json::value_t::discarded);
  // The result is a member of the builder, not a local variable, so without std::move the whole
  // tree would be copied.
  return std::move(builder.result);
}

}  // namespace ratedesk::standin
