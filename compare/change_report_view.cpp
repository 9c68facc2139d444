/*
 * Keeps the process's one slot for a change report view, which ScopedChangeReportView fills and
 * installedChangeReportView reads.
 */
#include "compare/change_report_view.h"

namespace ratedesk {

namespace {
SeamSlot<ChangeReportView, DeskError> g_view("no change report view is installed");
}

ChangeReportView* installedChangeReportView() { return g_view.installed(); }

ScopedChangeReportView::ScopedChangeReportView(ChangeReportView& view) : Scoped(g_view, view) {}

}  // namespace ratedesk
