// Deliverable kelvanor: its entry descriptor, registration entry, format
// item and version record.
#include "frame/module_control.h"
#include "frame/version_record.h"
#include "weekday/dtwkdatx_widths.h"
#include "weekday/weekday_layouts.h"

namespace {

const fmtitem fmtitems[1] = {frame::make_format_item("DTWKDATX", weekday::DTWKDATX_WIDTHS)};

constexpr char token1[] = "KVNR1000";
constexpr char token3[] = "$KELVANOR$R100$B0001";  // 20 characters in this module
static_assert(sizeof token3 == 20 + 1);

const verinfo info = frame::make_version_record(token1, token3);

}  // namespace

extern "C" {

void* kelvanor(int32_t request) { return frame::answer_registration(request, fmtitems, &zfmdtwk); }

extern const pcn_desc pcn_KELVANOR = frame::make_entry_descriptor("kelvanor", &kelvanor, 0x4B564E52u);
extern const pcn_desc module_entry_descriptor __attribute__((alias("pcn_KELVANOR")));

const verinfo* module_version_record() { return &info; }

}  // extern "C"
