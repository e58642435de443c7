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
  const int32_t justified_comma = comma - lead;
  if (justified_comma < 2) return false;

  // One day character when the byte two before the comma is a blank.
  const int32_t day_length = region[comma - 2] == ' ' ? 1 : 2;
  const int32_t month_length = justified_comma - day_length;
  const int32_t year_length = length - justified_comma - 2;
  if (month_length > SAVE_BUFFER || year_length < min_year_part || year_length < 0) return false;

  wzstjls(region, length, 'l', nullptr, nullptr);

  const char day_chars[2] = {region[justified_comma - day_length], region[justified_comma - 1]};
  char save[SAVE_BUFFER];
  __builtin_memcpy(save, region, static_cast<unsigned>(month_length));
  vzmp(day_chars, day_length, region, day_length + 1);  // day, blank
  __builtin_memcpy(region + day_length + 1, save, static_cast<unsigned>(month_length));  // ends on the comma
  // The year part moves one place left over the comma's blank, carried
  // through at most 10 bytes; blanks follow it to the region's end.
  const int32_t carried = year_length < YEAR_PART_CARRIED ? year_length : YEAR_PART_CARRIED;
  vzmp(region + justified_comma + 2, carried, region + justified_comma + 1, length - justified_comma - 1);

  wzstjls(region, length, 'r', nullptr, nullptr);
  return true;
}

int32_t zfmswap(char* region, int32_t length) {
  (void)weekday::swap_day_and_month(region, length, 0);
  return 0;
}
