// What the stand-in's database holds: a tree of nodes whose values are kept
// as their JSON texts, each pushed record as the text it arrived as (checked
// once, never built into a tree of values), so that a record of many
// megabytes costs its own bytes and no more.
//
//   RecordStore store;
//   store.add({"Job_Details", "Hyundai", "0x1a"}, "-Nid", text);  // text: a checked JSON value
//   store.text({"Job_Details"});  // {"Hyundai":{"0x1a":{"-Nid":...}}}
//
// A node that something is pushed inside of is split into its members
// then (the members' texts cut from its text); a value that is no object is
// replaced by one, as the database replaces it. Texts are written as they
// were pushed: JSON of the same values, not necessarily nlohmann's bytes for
// them (its blanks and escapes kept; a key given twice is kept twice, and
// read back the last one counts, as nlohmann reads it).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/standin/json_check.h"

namespace ratedesk::standin {

class RecordStore {
 public:
  RecordStore();
  // The database read from a JSON object's text (what write() wrote).
  // Throws std::runtime_error when the text is no JSON object.
  explicit RecordStore(std::string text);
  RecordStore(RecordStore&&) noexcept;
  RecordStore& operator=(RecordStore&&) noexcept;
  ~RecordStore();

  // Stores text (a value checkText found valid) under the node at path, as
  // its child `key`.
  void add(const std::vector<std::string>& path, const std::string& key, std::shared_ptr<const std::string> text);
  // The JSON text of the value at path ("null" when there is none), and of
  // the whole database: compact, or indented for a person to read, values
  // of more than a megabyte as they were pushed.
  std::string text(const std::vector<std::string>& path) const;
  void write(std::ostream& out, bool indented = false) const;

 private:
  struct Node;
  std::unique_ptr<Node> m_root;
};

}  // namespace ratedesk::standin
