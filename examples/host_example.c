/* A host program in C, written from the installed header alone: it has its
 * own gcb, routine vectors, calendar, allocator and Indonesian name table,
 * loads each module named on the command line, starts and registers it,
 * formats values at several widths and checks every field against the text
 * this host must see. Exit status 0 when every field matched.
 *
 *   cc $(pkg-config --cflags kelv) host_example.c -ldl -o host_example
 *   ./host_example "$(pkg-config --variable=moduledir kelv)"/kelvanor.so \
 *                  "$(pkg-config --variable=moduledir kelv)"/kelvamit.so
 */
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kelv/host_interface.h>

/* ---- This host's calendar ----------------------------------------------------
 * Day 0 is 1 January 1960 (proleptic Gregorian). The serial that zjuldat
 * hands to zymdjul is the Julian day number, this host's own choice. */
#define JULIAN_DAY_OF_DAY_0 2436935.0

static void civil_from_julian_day(long long jd, long long* year, int* month, int* day) {
  /* The Fliegel and Van Flandern conversion, for positive day numbers. */
  long long l = jd + 68569;
  const long long n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const long long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const long long j = 80 * l / 2447;
  *day = (int)(l - 2447 * j / 80);
  l = j / 11;
  *month = (int)(j + 2 - 12 * l);
  *year = 100 * (n - 49) + i + l;
}

/* The module passes days from 1582 to 20000; this host converts any day
 * whose Julian day number is positive and answers NaN for the rest. */
static double host_zjuldat(double* year, double* month, double* day, double day_number) {
  (void)year, (void)month, (void)day; /* zymdjul fills them */
  const double jd = floor(day_number) + JULIAN_DAY_OF_DAY_0;
  return jd >= 1.0 && jd < 1e12 ? jd : NAN;
}

static void host_zymdjul(double* year, double* month, double* day, double serial) {
  long long y;
  int m, d;
  if (!(serial >= 1.0 && serial < 1e12)) {
    *year = *month = *day = NAN;
    return;
  }
  civil_from_julian_day((long long)serial, &y, &m, &d);
  *year = (double)y;
  *month = m;
  *day = d;
}

static double host_zday(double day_number) {
  double year, month, day;
  host_zymdjul(&year, &month, &day, host_zjuldat(&year, &month, &day, day_number));
  return day;
}

/* 1 = Sunday to 7 = Saturday; Julian day 0 was a Monday. */
static double host_zwekday(double day_number) {
  const double jd = floor(day_number) + JULIAN_DAY_OF_DAY_0;
  return fmod(fmod(jd + 1.0, 7.0) + 7.0, 7.0) + 1.0;
}

static const char* const month_names[12] = {"Januari", "Februari", "Maret",    "April",
                                            "Mei",     "Juni",     "Juli",     "Agustus",
                                            "September", "Oktober", "November", "Desember"};
static const char* const weekday_names[7] = {"Minggu", "Senin", "Selasa", "Rabu",
                                             "Kamis",  "Jumat", "Sabtu"};

/* Month name, day and year as NUL-terminated texts in buffers of 24, 8 and
 * 8 bytes: DTWKDATX's month name comes from here. */
static void host_zwrdmdy(char* month_text, char* day_text, char* year_text, double month, double day,
                         double year) {
  const int m = month >= 1.0 && month < 13.0 ? (int)month : 0;
  snprintf(month_text, 24, "%s", m ? month_names[m - 1] : "");
  snprintf(day_text, 8, "%.0f", day);
  snprintf(year_text, 8, "%.0f", year);
}

/* The missing-value text: blanks and a final "-", width bytes; outlen too. */
static int32_t host_zfmmiss(fmtctx* ctx) {
  if (ctx->width <= 0) return RC_OK;
  memset(ctx->out, ' ', (size_t)ctx->width - 1);
  ctx->out[ctx->width - 1] = '-';
  ctx->outlen = ctx->width;
  return RC_OK;
}

/* Called only when this host refuses memory; it ends the run. */
static void host_xexit(int32_t code, int32_t zero) {
  fprintf(stderr, "host_example: the module ended the run with code %d, %d\n", code, zero);
  exit(code == EXIT_NO_MEMORY ? 3 : 4);
}

/* Every slot this host does not offer holds this. */
static void unoffered_routine(void) {
  fprintf(stderr, "host_example: the module called a routine this host does not offer\n");
  abort();
}

/* ---- The allocator object -------------------------------------------------------- */
struct counting_allocator {
  host_allocator base; /* first: the module calls base.allocate(&base, ...) */
  int blocks;
  int wrong_flags;
};

static void* counting_allocate(host_allocator* self, uint64_t size, uint32_t flags) {
  struct counting_allocator* a = (struct counting_allocator*)self;
  a->blocks++;
  if (flags != ALLOC_FLAGS) a->wrong_flags++;
  return malloc(size); /* aligned for any object; the host frees it */
}

/* ---- The name table and the chain that leads to it --------------------------------
 * The walk passes a first node without a table (its holder words are still
 * readable) and takes the table of the second. */
static uint8_t name_bytes[NAME_TABLE_ENTRIES][32];
static name_entry name_table[NAME_TABLE_ENTRIES];

static void put_name(int entry, const char* name) {
  const size_t n = strlen(name);
  name_bytes[entry][0] = (uint8_t)n;
  memcpy(&name_bytes[entry][1], name, n);
  name_table[entry] = name_bytes[entry];
}

static walk_table_holder no_table;
static walk_table_holder table_holder;
static walk_holder first_holder, second_holder;
static walk_node first_node, second_node;
static walk_link first_link, second_link;
static walk_anchor anchor;
static walk_start start;

static void build_name_chain(void) {
  for (int m = 1; m <= 12; ++m) put_name(NAME_MONTH_BASE + m, month_names[m - 1]);
  for (int w = 1; w <= 7; ++w) put_name(NAME_WEEKDAY_BASE + w, weekday_names[w - 1]);
  table_holder.table = name_table;
  no_table.table = NULL;
  first_holder.table_holder = &no_table;
  second_holder.table_holder = &table_holder;
  first_node.holder = &first_holder;
  first_node.next = &second_link;
  second_node.holder = &second_holder;
  second_node.next = NULL;
  first_link.node = &first_node;
  second_link.node = &second_node;
  anchor.first = &first_link;
  start.anchor = &anchor;
}

/* ---- The gcb --------------------------------------------------------------------- */
#define SLOTS 256
static host_routine system_vector[SLOTS];
static host_routine date_vector[SLOTS];
static const host_routine* vectors[SLOTS];
static uint8_t vector_state[SLOTS]; /* one thread: one set of bytes */
static struct counting_allocator allocator = {{counting_allocate}, 0, 0};
static gcb_words host_gcb;

#define TOOLKIT_HANDLE ((void*)0x70011c17)

static void build_gcb(void) {
  for (int i = 0; i < SLOTS; ++i) system_vector[i] = date_vector[i] = unoffered_routine;
  system_vector[RTN_XEXIT] = (host_routine)host_xexit;
  system_vector[RTN_ZFMMISS] = (host_routine)host_zfmmiss;
  date_vector[RTN_ZDAY] = (host_routine)host_zday;
  date_vector[RTN_ZJULDAT] = (host_routine)host_zjuldat;
  date_vector[RTN_ZYMDJUL] = (host_routine)host_zymdjul;
  date_vector[RTN_ZWEKDAY] = (host_routine)host_zwekday;
  date_vector[RTN_ZWRDMDY] = (host_routine)host_zwrdmdy;
  vectors[VEC_SYSTEM] = system_vector;
  vectors[VEC_DATE] = date_vector;
  build_name_chain();
  host_gcb.vectors = vectors;
  host_gcb.vector_state = vector_state;
  host_gcb.walk = &start;
  host_gcb.allocator = &allocator.base;
  host_gcb.toolkit_handle = TOOLKIT_HANDLE;
  host_gcb.walk_disabled = 0;
}

/* ---- Meeting a module -------------------------------------------------------------- */
static int failures;

static void expect(int ok, const char* module, const char* what) {
  if (!ok) {
    printf("  MISMATCH in %s: %s\n", module, what);
    failures++;
  }
}

/* dlsym answers an object pointer; its bytes are the function's address. */
static void* symbol(void* handle, const char* name) {
  void* address = dlsym(handle, name);
  if (!address) {
    fprintf(stderr, "host_example: %s\n", dlerror());
    exit(2);
  }
  return address;
}

struct expected_field {
  const char* format;
  int32_t width;
  double seconds;
  int32_t status;
  const char* text;
};

#define MONDAY_9_MARCH_2026 (2088633600.0 + 45296.0)   /* 12:34:56 */
#define FRIDAY_17_AUGUST_1945 (-453600000.0 + 50000.0) /* 13:53:20 */
#define YEAR_20001 (1e12)                               /* past the modules' last day */

static const struct expected_field expected[] = {
    {"DTWKDATX", 3, MONDAY_9_MARCH_2026, RC_OK, "Sen"},
    {"DTWKDATX", 9, MONDAY_9_MARCH_2026, RC_OK, "    Senin"},
    {"DTWKDATX", 15, MONDAY_9_MARCH_2026, RC_OK, "  Sen, 9 Mar 26"},
    {"DTWKDATX", 17, MONDAY_9_MARCH_2026, RC_OK, "  Sen, 9 Mar 2026"},
    {"DTWKDATX", 23, MONDAY_9_MARCH_2026, RC_OK, "      Senin, 9 Mar 2026"},
    {"DTWKDATX", 29, MONDAY_9_MARCH_2026, RC_OK, "          Senin, 9 Maret 2026"},
    {"DTWKDATX", 37, MONDAY_9_MARCH_2026, RC_OK, "                  Senin, 9 Maret 2026"},
    {"DTWKDATX", 29, FRIDAY_17_AUGUST_1945, RC_OK, "       Jumat, 17 Agustus 1945"},
    {"DTWKDATX", 29, NAN, RC_OK, "                            -"},
    {"DTWKDATX", 5, YEAR_20001, RC_OUT_OF_RANGE, "*****"},
    {"DTWKDATX", 38, MONDAY_9_MARCH_2026, RC_WIDTH_HIGH, NULL},
    {"DTDATE", 5, FRIDAY_17_AUGUST_1945, RC_OK, "17Agu"},
    {"DTDATE", 6, FRIDAY_17_AUGUST_1945, RC_OK, " 17Agu"},
    {"DTDATE", 7, FRIDAY_17_AUGUST_1945, RC_OK, "17Agu45"},
    {"DTDATE", 8, FRIDAY_17_AUGUST_1945, RC_OK, " 17Agu45"},
    {"DTDATE", 9, FRIDAY_17_AUGUST_1945, RC_OK, "17Agu1945"},
    {"DTDATE", 9, MONDAY_9_MARCH_2026, RC_OK, "09Mar2026"},
    {"DTDATE", 7, NAN, RC_OK, "      -"},
    {"DTDATE", 4, MONDAY_9_MARCH_2026, RC_WIDTH_LOW, NULL},
};

/* One call: a zeroed record, FMT_VALIDATE, a field of exactly width bytes
 * (one guard byte after it must stay untouched). */
static void check_field(const char* module, format_function function, const struct expected_field* e) {
  char field[64];
  char what[160];
  double value = e->seconds;
  fmtctx ctx;
  memset(&ctx, 0, sizeof ctx);
  memset(field, '#', sizeof field);
  ctx.width = e->width;
  ctx.width2 = e->width;
  ctx.value = &value;
  ctx.out = field;
  ctx.flags = FMT_VALIDATE;
  const int32_t status = function(&ctx);
  if (e->text) {
    printf("  %-8s width %2d: \"%.*s\"\n", e->format, (int)e->width, (int)e->width, field);
    snprintf(what, sizeof what, "%s width %d: field \"%.*s\", outlen %d, status 0x%08X", e->format,
             (int)e->width, (int)e->width, field, (int)ctx.outlen, (unsigned)status);
    expect(status == e->status && memcmp(field, e->text, (size_t)e->width) == 0 && ctx.outlen == e->width &&
               field[e->width] == '#',
           module, what);
  } else {
    printf("  %-8s width %2d: status 0x%08X, nothing written\n", e->format, (int)e->width, (unsigned)status);
    snprintf(what, sizeof what, "%s width %d: status 0x%08X", e->format, (int)e->width, (unsigned)status);
    expect(status == e->status && field[0] == '#' && ctx.outlen == 0, module, what);
  }
  expect(value == e->seconds || (isnan(value) && isnan(e->seconds)), module, "the value was not put back");
}

static void run_module(const char* path) {
  /* RTLD_LOCAL: every module exports the same frame names. */
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    fprintf(stderr, "host_example: %s\n", dlerror());
    exit(2);
  }
  module_control_entry control;
  version_query query;
  void* address = symbol(handle, "mcn_main");
  memcpy(&control, &address, sizeof control);
  address = symbol(handle, "tkvercn1");
  memcpy(&query, &address, sizeof query);

  /* The version query needs no start. */
  verinfo version;
  expect(query(&version) == 0 && strcmp(version.base4, "base") == 0, path, "tkvercn1");

  const image_info* info = control(&host_gcb, NULL);
  expect(memcmp(info->marker, IMAGE_INFO_MARKER, sizeof IMAGE_INFO_MARKER) == 0 &&
             info->magic == IMAGE_INFO_MAGIC,
         path, "image information marker and magic");
  void* const* toolkit = symbol(handle, "Exported_TKHandle");
  expect(*toolkit == TOOLKIT_HANDLE, path, "toolkit handle");

  const pcn_desc* d = info->pcns->first;
  printf("%s: entry \"%.8s\", release tag %s\n", strrchr(path, '/') ? strrchr(path, '/') + 1 : path,
         d->entry_name, version.release_build_tag);

  const int blocks_before = allocator.blocks;
  fmtlist* list = d->entry(REQUEST_FORMAT_LIST);
  fmtfuncs* functions = d->entry(REQUEST_FORMAT_FUNCTIONS);
  expect(list && functions && list->count == 1, path, "registration");
  expect(allocator.blocks == blocks_before + 2 && allocator.wrong_flags == 0, path, "allocations");
  expect(d->entry(3) == NULL, path, "request 3 answers null");

  memset(vector_state, 1, sizeof vector_state);
  const fmtitem* item = &list->items[0];
  printf("  format %s: widths %d to %d, default %d\n", item->name, item->min_width, item->max_width,
         item->default_width);
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    if (strcmp(expected[i].format, item->name) == 0) check_field(path, functions->functions[0], &expected[i]);
  }
  /* The stubs clear the calling thread's byte of each vector they use. */
  expect(vector_state[VEC_DATE] == 0 && vector_state[VEC_SYSTEM] == 0 && vector_state[0] == 1, path,
         "vector-state bytes");

  free(list); /* the blocks are the host's */
  free(functions);
  dlclose(handle);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: host_example MODULE_FILE...\n");
    return 2;
  }
  build_gcb();
  for (int i = 1; i < argc; ++i) run_module(argv[i]);
  printf("%s\n", failures ? "FIELDS DIFFER" : "all fields as expected");
  return failures ? 1 : 0;
}
