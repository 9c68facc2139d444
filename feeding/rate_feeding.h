// Rate feeding: types column A of a workbook into CargoWise's rate entry
// screen through the installed input device.
#pragma once

namespace ratedesk {

// The job: file dialog, the input sequence, the completion message. Gives the
// value count (the values typed after the first three). Throws Failure on
// every failure; what was typed before it stays typed.
long long CargoWiseRPA();

}  // namespace ratedesk
