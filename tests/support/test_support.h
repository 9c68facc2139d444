// Helpers shared by the tests: scratch folders and the independent readers.
#pragma once

#include <filesystem>
#include <string>

namespace ratedesk::test {

// A fresh folder under the build tree, removed when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  // path() / name as a string with "/" separators.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path m_path;
};

// The source tree's folder of that name, e.g. sourcePath("tests/sheets/golden").
std::string sourcePath(const std::string& relative);

// Runs Debian's /usr/bin/python3 with the given script text and arguments;
// gives its stdout. Fails the current test (and returns "") when it exits
// non-zero.
std::string runPython(const std::string& script, const std::string& args = "");

// The whole contents of a file.
std::string readFile(const std::string& path);

// Quotes a text for /bin/sh.
std::string shellQuote(const std::string& text);

}  // namespace ratedesk::test
