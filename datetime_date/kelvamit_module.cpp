// Deliverable kelvamit: its entry descriptor, registration entry, format
// item and version record.
#include "datetime_date/datetime_date.h"
#include "frame/module_control.h"
#include "frame/version_record.h"

namespace {

using datetime_date::DTDATE_WIDTHS;

const fmtitem fmtitems[1] = {frame::make_format_item("DTDATE", DTDATE_WIDTHS)};

constexpr char token1[] = "KVMT1000";
constexpr char token3[] = "$KELVAMIT$R100$B01";  // 18 characters in this module
static_assert(sizeof token3 == 18 + 1);

const verinfo info = frame::make_version_record(token1, token3);

}  // namespace

extern "C" {

void* kelvamit(int32_t request) { return frame::answer_registration(request, fmtitems, &zfmdtda); }

extern const pcn_desc pcn_KELVAMIT = frame::make_entry_descriptor("kelvamit", &kelvamit, 0x4B564D54u);
extern const pcn_desc module_entry_descriptor __attribute__((alias("pcn_KELVAMIT")));

const verinfo* module_version_record() { return &info; }

}  // extern "C"
