/* Formats a column of dates with both formats through libkelv. */
#include <stdio.h>

#include <kelv/kelv.h>

/* One host serves both passes: each looks a format up, converts the whole array in one call and
   prints the rows, and a failure ends the run with status 1. */
int main(void) {
  /* Unix seconds: 9 March 2026, 29 February 2000, 1 January 1970. */
  const double dates[] = {1773014400.0, 951782400.0, 0.0};
  const size_t n = sizeof dates / sizeof dates[0];
  const char *const formats[] = {"DTWKDATX", "DTDATE"};
  /* The 3 must grow with dates, because n is computed from that array. */
  char fields[3][29];
  kelv_host *host;
  kelv_format_info info;
  size_t f, i;

  if (kelv_open(NULL, &host) != KELV_OK) {
    fprintf(stderr, "format_column: %s\n", kelv_errmsg());
    return 1;
  }
  for (f = 0; f < 2; ++f) {
    if (kelv_find_format(host, formats[f], &info) != KELV_OK ||
        kelv_format_array(host, formats[f], 0, KELV_UNIT_UNIX_SECONDS, dates, n, fields[0],
                          sizeof fields[0], NULL, 1) != KELV_OK) {
      fprintf(stderr, "format_column: %s\n", kelv_errmsg());
      kelv_close(host);
      return 1;
    }
    /* The precision stops printing at default_width characters, so rows need no terminating NUL. */
    for (i = 0; i < n; ++i) printf("%-8s %.*s\n", formats[f], info.default_width, fields[i]);
  }
  kelv_close(host);
  return 0;
}
