// The version query and the texts that both modules' version records share.
#include "frame/version_record.h"

#include "frame/module_control.h"

namespace frame {

const char version_empty[] = "";
const char version_base[] = "base";
const char version_word[] = "version";
const char version_colons[] = "::";
// Fixed-width fields: the marker, then blanks up to the field's length.
const char version_hotfix_field[] = VERINFO_HOTFIX_MARKER "                                       ";
const char version_image_description[] = VERINFO_IMAGE_DESCRIPTION_MARKER "                                        ";
const char version_release_build_tag[] = KELV_RELEASE_BUILD_TAG;
const char version_build_tree[] = KELV_BUILD_TREE;
const char version_build_host[] = KELV_BUILD_HOST;
const char version_build_date_text[] = KELV_BUILD_DATE_TEXT;
const char version_token2[] = "kelvfmt/r100-000001";

static_assert(sizeof version_hotfix_field == VERINFO_MARKER_FIELD_LENGTH + 1);
static_assert(sizeof version_image_description == VERINFO_MARKER_FIELD_LENGTH + 1);
static_assert(sizeof version_release_build_tag == 18 + 1);
static_assert(sizeof version_build_tree == 30 + 1);
static_assert(sizeof version_build_host == 5 + 1);
static_assert(sizeof version_build_date_text == 28 + 1);
static_assert(sizeof version_token2 == 19 + 1);

}  // namespace frame

// A plain copy of the 208 bytes; needs no anchor and cannot fail.
extern "C" int32_t tkvercn1(void* buffer) {
  __builtin_memcpy(buffer, module_version_record(), sizeof(verinfo));
  return 0;
}
