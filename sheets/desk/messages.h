// The completion message and the mismatch warning that jobs end with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheets/desk/desk.h"

namespace ratedesk {

// "Process Status" / "Process Completed", with the files the job wrote and
// whatever else the extras carry.
void showCompletion(Desk& desk, const BoxExtras& extras = {});

// A reason with a "." after it unless it ends in one already (or in "!" or
// "?"), to close a sentence of a detail text: "no file was chosen.".
std::string withFullStop(std::string_view reason);
// The same with its first letter in capitals (when ASCII), a sentence of its
// own: "no file was chosen" gives "No file was chosen.".
std::string asSentence(std::string_view reason);

// The warning text for the two mismatch counts, POD first; nothing when both
// are 0. Words stay plural: "1 POD mismatches found".
std::optional<std::string> mismatchWarningText(long long podCount, long long polCount);

// Shows "Warning" with that text, when there is one; details, when not
// empty, as the box's expandable detail text.
void showMismatchWarning(Desk& desk, long long podCount, long long polCount, std::string_view details = {});

}  // namespace ratedesk
