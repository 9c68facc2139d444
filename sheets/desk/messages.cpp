/*
 * Words the boxes that end a job and shows them on the given Desk. The text helpers show nothing
 * themselves; mismatchWarningText decides whether showMismatchWarning opens a box.
 */
#include "sheets/desk/messages.h"

#include <string>

namespace ratedesk {

void showCompletion(Desk& desk, const BoxExtras& extras) {
  desk.information("Process Status", "Process Completed", extras);
}

std::string withFullStop(std::string_view reason) {
  std::string text(reason);
  if (text.empty() || (text.back() != '.' && text.back() != '!' && text.back() != '?')) text += '.';
  return text;
}

std::string asSentence(std::string_view reason) {
  std::string text = withFullStop(reason);
  // withFullStop never returns an empty string, so text[0] exists; a first byte outside a to z,
  // such as that of a UTF-8 umlaut, stays as it is.
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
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
  // With both counts 0 the details are dropped too.
  if (!text) return;
  desk.warning("Warning", *text, {.details = std::string(details)});
}

}  // namespace ratedesk
