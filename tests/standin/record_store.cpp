#include "tests/standin/record_store.h"

#include "tests/standin/ordered_parse.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace ratedesk::standin {

namespace {

// The texts here are JSON already checked: what follows only finds where
// their parts end.
constexpr std::string_view kBlanks = " \t\r\n";

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && kBlanks.find(text[i]) != std::string_view::npos) ++i;
  return i;
}

// Past the string that starts at text[i] (a quote).
std::size_t stringEnd(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Past the value that starts at text[i].
std::size_t valueEnd(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return stringEnd(text, i);
  if (text[i] == '{' || text[i] == '[') {
    int depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return i;
  }
  while (i < text.size() && std::string_view(",}]").find(text[i]) == std::string_view::npos &&
         kBlanks.find(text[i]) == std::string_view::npos) {
    ++i;
  }
  return i;
}

bool isObjectText(std::string_view text) {
  const std::size_t i = skipBlanks(text, 0);
  return i < text.size() && text[i] == '{';
}

// The members of an object's text, in order: a key given twice keeps its
// first place and its last value, as nlohmann reads it.
std::vector<std::pair<std::string, std::string_view>> membersOf(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> members;
  std::unordered_map<std::string, std::size_t> places;
  std::size_t i = skipBlanks(text, skipBlanks(text, 0) + 1);
  while (i < text.size() && text[i] == '"') {
    const std::size_t keyEnd = stringEnd(text, i);
    std::string key = nlohmann::json::parse(text.substr(i, keyEnd - i)).get<std::string>();
    const std::size_t start = skipBlanks(text, skipBlanks(text, keyEnd) + 1);  // past the ":"
    const std::size_t end = valueEnd(text, start);
    const std::string_view value = text.substr(start, end - start);
    const auto [place, added] = places.emplace(key, members.size());
    if (added) {
      members.emplace_back(std::move(key), value);
    } else {
      members[place->second].second = value;
    }
    i = skipBlanks(text, end);
    if (i < text.size() && text[i] == ',') i = skipBlanks(text, i + 1);
  }
  return members;
}

void writeKey(std::ostream& out, const std::string& key) {
  out << nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Values written indented in the data file at most this long.
constexpr std::size_t kIndentedUpTo = std::size_t{1} << 20;

}  // namespace

struct RecordStore::Node {
  std::shared_ptr<const std::string> text;  // a value kept as its text; null for an object of members
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> members;

  Node* member(const std::string& key) const {
    for (const auto& [name, node] : members) {
      if (name == key) return node.get();
    }
    return nullptr;
  }

  // Makes the node an object: split into its members when it holds an
  // object's text, emptied when it holds any other value.
  void open() {
    if (!text) return;
    if (isObjectText(*text)) {
      for (const auto& [key, value] : membersOf(*text)) {
        members.emplace_back(key, std::make_unique<Node>());
        members.back().second->text = std::make_shared<const std::string>(value);
      }
    }
    text.reset();
  }

  // Compact; or indented two blanks a level (`depth` levels in), as a
  // person reads it, where a value's text is small enough to be parsed for
  // that (kIndentedUpTo): a larger one is written as it was pushed.
  void write(std::ostream& out, int depth = -1) const {
    if (text) {
      if (depth < 0 || text->size() > kIndentedUpTo) {
        out.write(text->data(), static_cast<std::streamsize>(text->size()));
        return;
      }
      // The dump's line ends all lie between values: a string's are escaped.
      std::string indented = parseInOrder(*text).dump(2);
      const std::string margin(2 * static_cast<std::size_t>(depth), ' ');
      for (std::size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1)) {
        indented.insert(at + 1, margin);
      }
      out << indented;
      return;
    }
    out << '{';
    bool first = true;
    for (const auto& [key, node] : members) {
      if (!first) out << ',';
      first = false;
      if (depth >= 0) out << '\n' << std::string(2 * static_cast<std::size_t>(depth + 1), ' ');
      writeKey(out, key);
      out << (depth >= 0 ? ": " : ":");
      node->write(out, depth < 0 ? -1 : depth + 1);
    }
    if (depth >= 0 && !members.empty()) out << '\n' << std::string(2 * static_cast<std::size_t>(depth), ' ');
    out << '}';
  }
};

RecordStore::RecordStore(std::string text) : m_root(std::make_unique<Node>()) {
  if (checkText(text) == TextCheck::NotJson || !isObjectText(text)) throw std::runtime_error("no JSON object");
  m_root->text = std::make_shared<const std::string>(std::move(text));
}

RecordStore::RecordStore() = default;
RecordStore::RecordStore(RecordStore&&) noexcept = default;
RecordStore& RecordStore::operator=(RecordStore&&) noexcept = default;
RecordStore::~RecordStore() = default;

void RecordStore::add(const std::vector<std::string>& path, const std::string& key,
                      std::shared_ptr<const std::string> text) {
  if (!m_root) m_root = std::make_unique<Node>();
  Node* node = m_root.get();
  node->open();
  for (const std::string& segment : path) {
    Node* next = node->member(segment);
    if (next == nullptr) {
      node->members.emplace_back(segment, std::make_unique<Node>());
      next = node->members.back().second.get();
    }
    next->open();
    node = next;
  }
  if (Node* same = node->member(key)) {
    same->members.clear();
    same->text = std::move(text);
    return;
  }
  node->members.emplace_back(key, std::make_unique<Node>());
  node->members.back().second->text = std::move(text);
}

std::string RecordStore::text(const std::vector<std::string>& path) const {
  if (!m_root) return path.empty() ? "{}" : "null";
  const Node* node = m_root.get();
  std::size_t i = 0;
  for (; i < path.size() && !node->text; ++i) {
    node = node->member(path[i]);
    if (node == nullptr) return "null";
  }
  if (i == path.size()) {
    std::ostringstream out;
    node->write(out);
    return std::move(out).str();
  }
  // The rest of the path lies inside a value kept as its text.
  std::string_view text = *node->text;
  for (; i < path.size(); ++i) {
    if (!isObjectText(text)) return "null";
    bool found = false;
    for (const auto& [key, value] : membersOf(text)) {
      if (key == path[i]) {
        text = value;
        found = true;
        break;
      }
    }
    if (!found) return "null";
  }
  return std::string(text);
}

void RecordStore::write(std::ostream& out, bool indented) const {
  if (!m_root) {
    out << "{}";
    return;
  }
  m_root->write(out, indented ? 0 : -1);
}

}  // namespace ratedesk::standin
