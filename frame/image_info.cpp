// Image information and the list of entry descriptors.
#include "frame/module_control.h"
#include "kelv_build_values.h"

namespace {

// A leading blank and the rest of the notice, the same in both modules.
constexpr char rights_notice[] =
    " Kelv date format modules for the host system. Copyright 2026, the Kelv project authors.";
static_assert(sizeof rights_notice == RIGHTS_NOTICE_LENGTH + 1 && rights_notice[0] == ' ');

static_assert(sizeof KELV_RELEASE == 4 + 1);
static_assert(sizeof KELV_MAINTENANCE_TAG == 16 + 1);
static_assert(sizeof KELV_IMAGE_BUILD_DATE == 11 + 1);

}  // namespace

extern "C" {

const pcn_list mcn_pcns = {&module_entry_descriptor, nullptr};

const image_info vi_mcn = {
    .marker = IMAGE_INFO_MARKER,
    .magic = IMAGE_INFO_MAGIC,
    .reserved28 = 0,
    .word_count = IMAGE_INFO_WORDS,
    .release = KELV_RELEASE,
    .maintenance = KELV_MAINTENANCE_TAG,
    .build_date = KELV_IMAGE_BUILD_DATE,
    .reserved78 = {},
    .pcns = &mcn_pcns,
    .rights_notice = rights_notice,
    .level = IMAGE_INFO_LEVEL,
};

}  // extern "C"
