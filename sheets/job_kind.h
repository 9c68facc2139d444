// The five jobs of the main window. Below the shell only their output names
// differ (sheets/desk/names.h); the shell gives each its node path, record
// and run (shell/job_records.h, shell/job_run.h).
#pragma once

namespace ratedesk {

enum class JobKind { Hyundai, Oocl, Hsud, RateDifference, RateFeeding };

}  // namespace ratedesk
