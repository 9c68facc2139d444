// The completion message and the mismatch warning that jobs end with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheets/desk/desk.h"

namespace ratedesk {

// "Process Status" / "Process Completed"; details, when not empty, as the
// box's expandable detail text.
void showCompletion(Desk& desk, std::string_view details = {});
// The same with buttons of the box's own (BoxAction).
void showCompletion(Desk& desk, std::string_view details, const std::vector<BoxAction>& actions);

// The warning text for the two mismatch counts, POD first; nothing when both
// are 0. Words stay plural: "1 POD mismatches found".
std::optional<std::string> mismatchWarningText(long long podCount, long long polCount);

// Shows "Warning" with that text, when there is one; details, when not
// empty, as the box's expandable detail text.
void showMismatchWarning(Desk& desk, long long podCount, long long polCount, std::string_view details = {});

}  // namespace ratedesk
