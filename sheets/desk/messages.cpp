#include "sheets/desk/messages.h"

#include <string>

namespace ratedesk {

void showCompletion(Desk& desk, std::string_view details) {
  if (details.empty()) {
    desk.information("Process Status", "Process Completed");
  } else {
    desk.information("Process Status", "Process Completed", details);
  }
}

void showCompletion(Desk& desk, std::string_view details, const std::vector<BoxAction>& actions) {
  if (actions.empty()) return showCompletion(desk, details);
  desk.information("Process Status", "Process Completed", details, actions);
}

std::optional<std::string> mismatchWarningText(long long podCount, long long polCount) {
  if (podCount > 0 && polCount > 0) {
    return std::to_string(podCount) + " POD mismatches and " + std::to_string(polCount) + " POL mismatches found";
  }
  if (podCount > 0) return std::to_string(podCount) + " POD mismatches found";
  if (polCount > 0) return std::to_string(polCount) + " POL mismatches found";
  return std::nullopt;
}

void showMismatchWarning(Desk& desk, long long podCount, long long polCount, std::string_view details) {
  const std::optional<std::string> text = mismatchWarningText(podCount, polCount);
  if (!text) return;
  if (details.empty()) {
    desk.warning("Warning", *text);
  } else {
    desk.warning("Warning", *text, details);
  }
}

}  // namespace ratedesk
