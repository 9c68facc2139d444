/*
 * Hands the chosen workbook's first sheet and the device's screen size to feedColumnA; an
 * exception at any step leaves before the completion message.
 */
#include "feeding/rate_feeding.h"

#include <string>

#include "feeding/feed_sequence.h"
#include "feeding/input_device.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "sheets/workbook.h"

namespace ratedesk {

long long CargoWiseRPA() {
  Desk& desk = currentDesk();
  const std::string path = desk.openFile("Select excel file", "C:/");
  const Sheet sheet = openFirstSheet(path);  // a cancelled dialog ("") fails here

  InputDevice& device = currentInputDevice();
  // Read once, so one size scales every click.
  const ScreenSize screen = device.screenSize();
  const long long valueCount = feedColumnA(sheet, screen, device);

  showCompletion(desk);
  return valueCount;
}

}  // namespace ratedesk
