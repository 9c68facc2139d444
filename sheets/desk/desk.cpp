/*
 * Keeps the process-wide desk slot that ScopedDesk fills for its lifetime and currentDesk() reads.
 */
#include "sheets/desk/desk.h"

#include "sheets/errors.h"

namespace ratedesk {

namespace {
SeamSlot<Desk, DeskError> g_desk("no desk is installed to show dialogs and messages");
}

Desk& currentDesk() { return g_desk.current(); }

ScopedDesk::ScopedDesk(Desk& desk) : Scoped(g_desk, desk) {}

}  // namespace ratedesk
