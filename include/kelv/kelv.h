/* libkelv: the date format modules behind one small C library.
 *
 * A program opens a host (kelv_open), which loads the format modules into
 * a reference host of the library's own, and then formats one value
 * (kelv_format) or an array of values (kelv_format_array) with any format
 * the modules register, by name:
 *
 *     kelv_host *host;
 *     if (kelv_open(NULL, &host) != KELV_OK) {
 *       fprintf(stderr, "%s\n", kelv_errmsg());
 *       return 1;
 *     }
 *     char field[29];
 *     int32_t rc;
 *     kelv_format(host, "DTWKDATX", 0, KELV_UNIT_HOST_SECONDS, 0.0,
 *                 field, sizeof field, &rc);
 *     printf("%.29s\n", field);    // "       Friday, 1 January 1960"
 *     kelv_close(host);
 *
 * Every function that can fail returns a kelv_status; on failure,
 * kelv_errmsg() gives a one-line message for the calling thread that a
 * program can show as it is. No function of the library calls exit(),
 * throws, or writes to standard output or standard error.
 *
 * Fields are the modules' own: exactly `width` bytes of 8-bit text in the
 * host's character set (kelv_charset), right-justified, not NUL-terminated.
 * A value the format cannot show is `width` stars.
 *
 * Valid as C11 and as C++. Link with -lkelv (pkg-config kelv), or in CMake
 * with find_package(kelv) and the target kelv::kelv. */
#ifndef KELV_KELV_H
#define KELV_KELV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KELV_VERSION_MAJOR 1
#define KELV_VERSION_MINOR 0
#define KELV_VERSION_PATCH 0
#define KELV_VERSION "1.0.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH, for #if. */
#define KELV_VERSION_NUMBER 10000

/* The library's version at run time, as KELV_VERSION. */
const char *kelv_version(void);

typedef enum kelv_status {
  KELV_OK = 0,
  KELV_ERR_ARGUMENT = 1,   /* a null pointer, a buffer too small, a count or stride that cannot be */
  KELV_ERR_NO_MODULES = 2, /* no module found where the host looked */
  KELV_ERR_MODULE = 3,     /* a module named or found did not load */
  KELV_ERR_FORMAT = 4,     /* no module registers a format of that name */
  KELV_ERR_WIDTH = 5,      /* a width outside the format's range */
  KELV_ERR_UNIT = 6,       /* not a kelv_unit */
  KELV_ERR_NAMES = 7,      /* unknown locale, or names that no single-byte character set holds */
  KELV_ERR_MEMORY = 8,     /* memory or threads could not be had */
  KELV_ERR_SYSTEM = 9      /* another failure of the system, its reason in the message */
} kelv_status;

/* The calling thread's message for its last failed call: one line without
 * a newline, naming what failed and why. Valid until the thread's next
 * call into the library; "" when no call has failed. */
const char *kelv_errmsg(void);

/* A fixed text for a status ("width out of range"), never null. */
const char *kelv_status_text(kelv_status status);

/* ---- names ------------------------------------------------------------ */

/* Month and weekday names for a host: a set built into the library, a
 * locale's, or the caller's own. A kelv_names may be freed as soon as a
 * host has been given it. */
typedef struct kelv_names kelv_names;

/* id is a built-in set ("en", "nl"), "locale" for the locale of LC_TIME in
 * the environment, or the name of an installed locale ("de_DE.UTF-8",
 * also found through LOCPATH). A locale's names are converted to a
 * single-byte character set that holds them all (kelv_charset tells which
 * one a host uses); KELV_ERR_NAMES when there is none or no such locale. */
kelv_status kelv_names_named(const char *id, kelv_names **names);

/* The caller's own names: twelve months, January first, and seven
 * weekdays, Sunday first, each a NUL-terminated text of 1 to 255 bytes in
 * charset. charset NULL or "UTF-8": UTF-8 texts, converted as a locale's
 * are; otherwise the name of a single-byte set (as iconv names it), and
 * the bytes are used as they are. */
kelv_status kelv_names_custom(const char *const months[12], const char *const weekdays[7],
                              const char *charset, kelv_names **names);

void kelv_names_free(kelv_names *names); /* NULL is allowed */

/* ---- hosts ------------------------------------------------------------ */

/* An opened host: the modules, loaded as sealed copies of checked module
 * files, each brought up once in this host. One host may format from many
 * threads at once; kelv_set_names and kelv_set_missing must not run while
 * another thread formats through the same host. */
typedef struct kelv_host kelv_host;

/* module_path: a module file, or a directory whose *.so files are loaded.
 * NULL: the directories of KELV_MODULE_PATH (separated by ':') when it is
 * set and not empty, else the modules installed with the library. The
 * host starts with the built-in English names and the host's missing-value
 * text. */
kelv_status kelv_open(const char *module_path, kelv_host **host);

void kelv_close(kelv_host *host); /* NULL is allowed */

/* The files of a searched directory that did not load and were passed
 * over, each as one line naming the file and the reason, from index 0;
 * NULL past the last. Valid while the host is open. */
const char *kelv_skipped(const kelv_host *host, size_t index);

/* The names every later call formats with; NULL gives English again. */
kelv_status kelv_set_names(kelv_host *host, const kelv_names *names);

/* The text a missing value (a NaN) shows, 0 to 255 bytes in the host's
 * character set (a longer one is KELV_ERR_ARGUMENT), right-justified as
 * the host's own; a field narrower than the text shows its first width
 * bytes. NULL gives the host's own text again. */
kelv_status kelv_set_missing(kelv_host *host, const char *text);

/* The character set of the fields' bytes: "ASCII" for the built-in
 * names, else the single-byte set the names are in ("ISO-8859-1"). */
const char *kelv_charset(const kelv_host *host);

/* A field's bytes converted from kelv_charset to UTF-8: at most
 * 4 * field_len bytes, NUL-terminated in out (out_size must hold them and
 * the NUL). *out_len, when not NULL, gets the length without the NUL. */
kelv_status kelv_to_utf8(const kelv_host *host, const char *field, size_t field_len,
                         char *out, size_t out_size, size_t *out_len);

/* ---- formats ---------------------------------------------------------- */

typedef struct kelv_format_info {
  const char *name;   /* as registered, e.g. "DTWKDATX"; valid while the host is open */
  int min_width;
  int max_width;
  int default_width;
  const char *module; /* the file it came from, as found; valid while the host is open */
} kelv_format_info;

/* The formats of the host's modules, each once, sorted by name. */
size_t kelv_format_count(const kelv_host *host);
kelv_status kelv_format_at(const kelv_host *host, size_t index, kelv_format_info *info);

/* A format by name, matched without regard to case; KELV_ERR_FORMAT for
 * a name no module registers. info may be NULL. */
kelv_status kelv_find_format(const kelv_host *host, const char *name, kelv_format_info *info);

/* ---- formatting ------------------------------------------------------- */

/* What a value counts. The host's day 0 is 1 January 1960. */
typedef enum kelv_unit {
  KELV_UNIT_HOST_SECONDS = 0, /* seconds since 1 January 1960 00:00 */
  KELV_UNIT_DAYS = 1,         /* days since 1 January 1960 */
  KELV_UNIT_UNIX_SECONDS = 2  /* seconds since 1 January 1970 00:00 UTC */
} kelv_unit;

/* Formats one value with format at width (0: the format's default) into
 * field, which must hold that many bytes (field_size >= the width chosen,
 * the default's for 0). *status, when
 * not NULL, gets the module's status for the value (RC_OK, or an RC_ code
 * of kelv/host_interface.h; the field is then stars). value is read, never
 * written. */
kelv_status kelv_format(const kelv_host *host, const char *format, int width, kelv_unit unit,
                        double value, char *field, size_t field_size, int32_t *status);

/* Formats n values: field i is the width bytes at out + i * stride
 * (stride >= the width chosen, the default's for 0; the bytes between
 * fields are left as they are), and statuses[i], when statuses is not
 * NULL, gets value i's status. values may be read-only memory. threads 0
 * or 1 formats on the calling thread; more spreads the array over up to
 * that many threads, the calling one among them: at most 256, and one
 * for every 4096 values begun, so a short array takes fewer. The output
 * is the same bytes as with one. The call returns KELV_OK when every
 * value was formatted, whatever their statuses. */
kelv_status kelv_format_array(const kelv_host *host, const char *format, int width,
                              kelv_unit unit, const double *values, size_t n, char *out,
                              size_t stride, int32_t *statuses, unsigned threads);

/* ---- a format bound once ----------------------------------------------- */

/* A format at one width and unit, found once, for a program that formats
 * value after value as they come (a stream of lines) and wants no lookup
 * per value. One formatter serves one thread at a time; its host must stay
 * open, and keep its names and missing-value text, while it is used. */
typedef struct kelv_formatter kelv_formatter;

/* format, width (0: the format's default) and unit as kelv_format takes
 * them, with the same failures. */
kelv_status kelv_formatter_open(const kelv_host *host, const char *format, int width, kelv_unit unit,
                                kelv_formatter **formatter);

/* Formats value into field, which must hold the formatter's width bytes;
 * *status, when not NULL, gets the module's status for it, as kelv_format
 * gives it. */
kelv_status kelv_formatter_call(kelv_formatter *formatter, double value, char *field, int32_t *status);

/* The formatter's width: its own, or the format's default for 0. */
int kelv_formatter_width(const kelv_formatter *formatter);

void kelv_formatter_close(kelv_formatter *formatter); /* NULL is allowed */

/* ---- hosts a module at a time, and what each module said -------------- */

/* A host with no module yet, for kelv_add_module; names and missing-value
 * text as kelv_open gives them. */
kelv_status kelv_open_empty(kelv_host **host);

/* Loads the module file path into host, after the modules it has, as
 * kelv_open loads a file it is given. Must not run while another thread
 * formats through the host. KELV_ERR_MODULE when the file does not load;
 * the host keeps what it had. */
kelv_status kelv_add_module(kelv_host *host, const char *path);

/* Directory index of those kelv_open(NULL, ...) searches, in order: those
 * of KELV_MODULE_PATH, else the modules installed with the library; NULL
 * past the last. Valid until the calling thread's next call into the
 * library. */
const char *kelv_module_search_dir(size_t index);

/* Records of kelv/host_interface.h, as a module answered them. */
struct image_info;
struct pcn_desc;
struct fmtitem;

typedef struct kelv_module_info {
  const char *path;                  /* the file as found; valid while the host is open */
  size_t format_count;               /* the formats it registers */
  const struct image_info *image;    /* mcn_main's answer, the module's own */
  const struct pcn_desc *descriptor; /* the entry descriptor that answer lists */
} kelv_module_info;

/* The host's modules in the order they were loaded. */
size_t kelv_module_count(const kelv_host *host);
kelv_status kelv_module_at(const kelv_host *host, size_t module, kelv_module_info *info);

/* Format index of a module, as it registers it (kelv_format_at lists a
 * name only once, under the module that registered it first). item and
 * function, when not NULL, get request 1's item and request 2's function
 * of it, the module's own. */
kelv_status kelv_module_format_at(const kelv_host *host, size_t module, size_t index, kelv_format_info *info,
                                  const struct fmtitem **item, const void **function);

/* Asks the module for its version record (tkvercn1) into record, which
 * must hold VERINFO_SIZE bytes; *answer gets tkvercn1's result.
 * KELV_ERR_MODULE when the module exports no tkvercn1. */
kelv_status kelv_module_version(const kelv_host *host, size_t module, void *record, size_t record_size,
                                int32_t *answer);

/* ---- the host's calendar ---------------------------------------------- */

/* Days of month (1 to 12) in year in the host's calendar, which is the
 * Gregorian one but for the years divisible by 4000, which are no leap
 * years; 0 for a month outside 1 to 12. */
int kelv_days_in_month(int64_t year, int month);

/* The host's day number of a date of its calendar: days since 1 January
 * 1960 (negative before it). KELV_ERR_ARGUMENT for a month or day the
 * calendar has not, or a year beyond +-1000000000. */
kelv_status kelv_day_number(int64_t year, int month, int day, int64_t *days);

#ifdef __cplusplus
}
#endif

#endif /* KELV_KELV_H */
