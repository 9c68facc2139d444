#include "tests/support/test_support.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace ratedesk::test {

ScratchDir::ScratchDir() {
  std::random_device rd;
  const auto base = std::filesystem::path(RATEDESK_BINARY_DIR) / "scratch";
  std::filesystem::create_directories(base);
  for (;;) {
    m_path = base / ("t" + std::to_string(rd()));
    if (std::filesystem::create_directory(m_path)) break;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string ScratchDir::file(const std::string& name) const { return (m_path / name).generic_string(); }

std::string sourcePath(const std::string& relative) {
  return (std::filesystem::path(RATEDESK_SOURCE_DIR) / relative).generic_string();
}

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string runPython(const std::string& script, const std::string& args) {
  ScratchDir dir;
  const std::string scriptPath = dir.file("script.py");
  {
    std::ofstream out(scriptPath);
    out << script;
  }
  const std::string command = "/usr/bin/python3 " + shellQuote(scriptPath) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start python3";
    return {};
  }
  std::string output;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) output.append(buf.data(), n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "python3 failed:\n" << output;
    return {};
  }
  return output;
}

}  // namespace ratedesk::test
