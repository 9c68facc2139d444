// The program's command-line arguments, in UTF-8 on every system (Windows
// hands main() its arguments in the ANSI code page, which cannot hold every
// file name).
#pragma once

#include <string>
#include <vector>

namespace ratedesk {

// The arguments main() was given, the program's name first.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace ratedesk
