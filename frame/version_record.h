// The version record: shared texts and the record that each deliverable
// builds from them and its own tokens.
#pragma once

#include "frame/host_records.h"
#include "kelv_build_values.h"

namespace frame {

// Texts that every module's record addresses; see frame/version_record.cpp.
extern const char version_empty[] __attribute__((visibility("hidden")));
extern const char version_base[] __attribute__((visibility("hidden")));
extern const char version_word[] __attribute__((visibility("hidden")));
extern const char version_colons[] __attribute__((visibility("hidden")));
extern const char version_hotfix_field[] __attribute__((visibility("hidden")));
extern const char version_image_description[] __attribute__((visibility("hidden")));
extern const char version_release_build_tag[] __attribute__((visibility("hidden")));
extern const char version_build_tree[] __attribute__((visibility("hidden")));
extern const char version_build_host[] __attribute__((visibility("hidden")));
extern const char version_build_date_text[] __attribute__((visibility("hidden")));
extern const char version_token2[] __attribute__((visibility("hidden")));

inline constexpr int TOKEN1_LENGTH = 8;

// A module's version record: the shared texts, the build moment and the
// module's first and third tokens.
template <size_t N1, size_t N3>
constexpr verinfo make_version_record(const char (&token1)[N1], const char (&token3)[N3]) {
  static_assert(N1 == TOKEN1_LENGTH + 1);
  return verinfo{
      .release_build_tag = version_release_build_tag,
      .build_tree = version_build_tree,
      .empty2 = version_empty,
      .build_time = KELV_BUILD_TIME,
      .base4 = version_base,
      .token1 = token1,
      .base6 = version_base,
      .token2 = version_token2,
      .empty8 = version_empty,
      .version9 = version_word,
      .colons10 = version_colons,
      .empty11 = version_empty,
      .hotfix_field = version_hotfix_field,
      .token3 = token3,
      .image_description = version_image_description,
      .build_host = version_build_host,
      .build_date_text = version_build_date_text,
      .reserved = {},
  };
}

}  // namespace frame
