// The completion message and the mismatch warning that jobs end with.
#pragma once

#include <optional>
#include <string>

#include "sheets/desk/desk.h"

namespace ratedesk {

// "Process Status" / "Process Completed".
void showCompletion(Desk& desk);

// The warning text for the two mismatch counts, POD first; nothing when both
// are 0. Words stay plural: "1 POD mismatches found".
std::optional<std::string> mismatchWarningText(long long podCount, long long polCount);

// Shows "Warning" with that text, when there is one.
void showMismatchWarning(Desk& desk, long long podCount, long long polCount);

}  // namespace ratedesk
