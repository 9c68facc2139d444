#include "sheets/desk/desk.h"

#include "sheets/errors.h"

namespace ratedesk {

namespace {
Desk* g_desk = nullptr;  // the one installed desk; set only through ScopedDesk
}

Desk& currentDesk() {
  if (g_desk == nullptr) throw DeskError("no desk is installed to show dialogs and messages");
  return *g_desk;
}

ScopedDesk::ScopedDesk(Desk& desk) : ScopedOverride(g_desk, &desk) {}

}  // namespace ratedesk
