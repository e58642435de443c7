/* Formats a column of dates with both formats through libkelv.
 * Usage: format_column [MODULE_DIR]   (default: the installed modules) */
#include <stdio.h>

#include <kelv/kelv.h>

#define DAYS 4
#define FORMATS 2
#define STRIDE 40 /* more than the widest default field */

int main(int argc, char **argv) {
  static const double days[DAYS] = {0, 366, 23808, 24174}; /* since 1 January 1960 */
  static const char *const names[FORMATS] = {"DTWKDATX", "DTDATE"};
  static char fields[FORMATS][DAYS][STRIDE];
  kelv_format_info formats[FORMATS];
  kelv_host *host = NULL;
  kelv_status status = kelv_open(argc > 1 ? argv[1] : NULL, &host);
  for (int f = 0; f < FORMATS && status == KELV_OK; ++f) {
    status = kelv_find_format(host, names[f], &formats[f]);
    if (status == KELV_OK) {
      status = kelv_format_array(host, names[f], 0, KELV_UNIT_DAYS, days, DAYS, fields[f][0], STRIDE, NULL, 1);
    }
  }
  if (status != KELV_OK) {
    fprintf(stderr, "format_column: %s\n", kelv_errmsg());
    kelv_close(host);
    return 1;
  }
  for (int i = 0; i < DAYS; ++i) {
    printf("%.*s  %.*s\n", formats[0].default_width, fields[0][i], formats[1].default_width, fields[1][i]);
  }
  kelv_close(host);
  return 0;
}
