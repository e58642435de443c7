// zfmswap: month day, year-part becomes day month year-part.
#include "weekday/weekday_layouts.h"

#include "core/field_text.h"

namespace {

constexpr int32_t SAVE_BUFFER = 24;       // holds the month part
constexpr int32_t YEAR_PART_CARRIED = 10;  // a longer year part keeps its first 10

}  // namespace

bool weekday::swap_day_and_month(char* region, int32_t length, int32_t min_year_part) {
  const int32_t comma = wzstpos(region, length, ',');  // -1 for an empty region
  if (comma < 0) return false;

  // Where the comma stands once the region is left-justified; the comma is
  // not a blank, so the scan stops at it at the latest.
  int32_t lead = 0;
  while (region[lead] == ' ') ++lead;
  const int32_t k = comma - lead;
  if (k < 2) return false;

  // One day character when the byte two before the comma is a blank.
  const int32_t d = region[comma - 2] == ' ' ? 1 : 2;
  const int32_t month_len = k - d;
  const int32_t year_len = length - k - 2;
  if (month_len > SAVE_BUFFER || year_len < min_year_part || year_len < 0) return false;

  wzstjls(region, length, 'l', nullptr, nullptr);

  const char day_chars[2] = {region[k - d], region[k - 1]};
  char save[SAVE_BUFFER];
  __builtin_memcpy(save, region, static_cast<unsigned>(month_len));
  vzmp(day_chars, d, region, d + 1);                                    // day, blank
  __builtin_memcpy(region + d + 1, save, static_cast<unsigned>(month_len));  // ends on the comma
  // The year part moves one place left over the comma's blank, carried
  // through at most 10 bytes; blanks follow it to the region's end.
  const int32_t carried = year_len < YEAR_PART_CARRIED ? year_len : YEAR_PART_CARRIED;
  vzmp(region + k + 2, carried, region + k + 1, length - k - 1);

  wzstjls(region, length, 'r', nullptr, nullptr);
  return true;
}

int32_t zfmswap(char* region, int32_t length) {
  (void)weekday::swap_day_and_month(region, length, 0);
  return 0;
}
