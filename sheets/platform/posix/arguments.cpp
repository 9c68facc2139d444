/*
 * Copies the arguments unchanged, without converting their bytes.
 */
#include "sheets/platform/arguments.h"

namespace ratedesk {

std::vector<std::string> programArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace ratedesk
