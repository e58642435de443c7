/* kelv/host_interface.h: everything a host program shares with the date
 * format modules kelvanor.so (format DTWKDATX) and kelvamit.so (DTDATE).
 *
 * The records below are read and written in place, byte for byte, by the
 * host and the modules; every offset and size is pinned by an assertion.
 * All records are little-endian with 64-bit addresses (x86-64 Linux).
 * The header is C11 and C++, and also usable from assembly, where only the
 * numbers and the two lists remain. docs/host-interface.md tells how to
 * write a host from it. */
#ifndef KELV_HOST_INTERFACE_H
#define KELV_HOST_INTERFACE_H

/* ---- The host's global control block (gcb) --------------------------------
 * Words that the modules read, by byte offset. The host passes the gcb's
 * address to mcn_main; every host service is reached through it. */
#define GCB_VECTORS        0   /* routine vectors: array of arrays of routine addresses */
#define GCB_TSSVEC         8   /* calling thread's vector-state bytes, one per vector; writable */
#define GCB_WALK_START     32  /* first block of the name-table walk */
#define GCB_ALLOCATOR      80  /* address of the allocator object (not the object) */
#define GCB_TOOLKIT_HANDLE 656 /* the host's toolkit handle, copied by mcn_main */
#define GCB_WALK_DISABLED  760 /* zero: the walk starts at GCB_WALK_START */
#define GCB_SIZE           768 /* bytes up to and including the last word read */

/* Routine vectors and routine numbers of the host services. */
#define VEC_SYSTEM 39
#define VEC_DATE   164

#define RTN_XEXIT    4
#define RTN_ZFMMISS  186
#define RTN_ZDAY     5
#define RTN_ZJULDAT  9
#define RTN_ZWEKDAY  18
#define RTN_ZWRDMDY  19
#define RTN_ZYMDJUL  21

/* ---- The host services -----------------------------------------------------
 * KELV_HOST_SERVICES(X) calls X(name, vector, routine, result, parameters,
 * users) once per service; users is BOTH or KELVANOR (only kelvanor.so
 * calls it). A module's stub `name`, also exported as _name_vector_routine,
 * clears the calling thread's vector-state byte `vector`, puts
 * vector * 2^32 + routine into r10 and jumps to word `routine` of routine
 * vector `vector` with the caller's arguments: the host's routine receives
 * exactly `parameters` and answers `result`. Each row's contract stands
 * above it; docs/host-interface.md has the details. */
#define KELV_HOST_SERVICES(X)                                                              \
  /* Ends the run with code (EXIT_NO_MEMORY) and 0; if it returns, the            */       \
  /* registration request answers null.                                           */       \
  X(xexit, VEC_SYSTEM, RTN_XEXIT, void, (int32_t code, int32_t zero), BOTH)                \
  /* Writes the missing-value text into ctx->out (ctx->width bytes) and should    */       \
  /* set ctx->outlen; the status is returned to the caller or ignored.            */       \
  X(zfmmiss, VEC_SYSTEM, RTN_ZFMMISS, int32_t, (fmtctx* ctx), BOTH)                        \
  /* Day of month (1 to 31) of the day number.                                    */       \
  X(zday, VEC_DATE, RTN_ZDAY, double, (double day_number), BOTH)                           \
  /* A serial of the host's choosing for the day number, handed to zymdjul;       */       \
  /* NaN when the day cannot be converted. The cells may be left alone.           */       \
  X(zjuldat, VEC_DATE, RTN_ZJULDAT, double,                                                \
    (double* year, double* month, double* day, double day_number), BOTH)                   \
  /* Fills year, month (1 to 12) and day (1 to 31) of zjuldat's serial.           */       \
  X(zymdjul, VEC_DATE, RTN_ZYMDJUL, void,                                                  \
    (double* year, double* month, double* day, double serial), BOTH)                       \
  /* Weekday of the day number, 1 = Sunday to 7 = Saturday.                       */       \
  X(zwekday, VEC_DATE, RTN_ZWEKDAY, double, (double day_number), KELVANOR)                 \
  /* Writes NUL-terminated month name, day and year texts into buffers of 24,     */       \
  /* 8 and 8 bytes.                                                               */       \
  X(zwrdmdy, VEC_DATE, RTN_ZWRDMDY, void,                                                  \
    (char* month_text, char* day_text, char* year_text, double month, double day,          \
     double year),                                                                         \
    KELVANOR)

/* KELV_WHEN_USED_BY(users, wanted, text...): text when a service's users
 * column is `wanted` (BOTH or KELVANOR), nothing otherwise. */
#define KELV_WHEN_USED_BY(users, wanted, ...) KELV_WHEN_##users##_##wanted(__VA_ARGS__)
#define KELV_WHEN_BOTH_BOTH(...) __VA_ARGS__
#define KELV_WHEN_BOTH_KELVANOR(...)
#define KELV_WHEN_KELVANOR_BOTH(...)
#define KELV_WHEN_KELVANOR_KELVANOR(...) __VA_ARGS__

/* ---- What the frame of every module exports --------------------------------
 * KELV_FRAME_EXPORTS(X) calls X(name, kind, size) per name; kind is
 * Function or Object, size the object's bytes (0 for functions). Each
 * module also exports its entry descriptor pcn_<ENTRY>, its registration
 * entry <entry>, every stub of KELV_HOST_SERVICES that it uses under both
 * names, and its formatting functions. */
#define KELV_FRAME_EXPORTS(X)                      \
  X(mcn_main, Function, 0)                         \
  X(himodcn, Function, 0)                          \
  X(vi_mcn, Object, sizeof(image_info))            \
  X(mcn_pcns, Object, sizeof(pcn_list))            \
  X(xfmfent, Function, 0)                          \
  X(tkvercn1, Function, 0)                         \
  X(v_global_gcb_anchor, Object, sizeof(void*))    \
  X(v_global_pidb_anchor, Object, sizeof(void*))   \
  X(Exported_TKHandle, Object, sizeof(void*))

#ifndef __ASSEMBLER__

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KELV_PIN(condition) static_assert(condition, #condition)
#define KELV_ALIGNOF(type) alignof(type)
extern "C" {
#else
#define KELV_PIN(condition) _Static_assert(condition, #condition)
#define KELV_ALIGNOF(type) _Alignof(type)
#endif

/* ---- Status codes of the format functions ---------------------------------- */
#define RC_OK           ((int32_t)0)
#define RC_WIDTH_LOW    ((int32_t)0x80002027u) /* width below the format's minimum */
#define RC_WIDTH_HIGH   ((int32_t)0x80002028u) /* width above the format's maximum */
#define RC_DEC_LOW      ((int32_t)0x80002029u) /* decimals negative */
#define RC_DEC_HIGH     ((int32_t)0x8000202Au) /* decimals above the format's maximum */
#define RC_NUM_OVERFLOW ((int32_t)0x8000200Du) /* wzclchr only: a number does not fit; field of stars */
#define RC_OUT_OF_RANGE ((int32_t)0x8001D815u) /* day outside days -138061 to 6589335, or the host's */
                                               /* answer cannot be shown; field of stars */

/* ---- The format call record -------------------------------------------------
 * Filled by the caller; a module reads and writes only the named fields and
 * puts back what it changes before it returns. One record serves one call
 * at a time. */
#define FMT_VALIDATE 0x01 /* flags bit: check width and decimals first */

typedef struct fmtctx {
  int32_t width;        /* characters to write at out */
  int32_t decimals;     /* only checked; 0 for the registered formats */
  double* value;        /* the value; a NaN is a missing value. Must be writable: */
                        /* during a call DTDATE holds the day number there, and */
                        /* DTWKDATX points value at its own day cell; both put */
                        /* back what they changed before they return */
  uint8_t host16[8];    /* the host's */
  char* out;            /* output field: width bytes, no terminator */
  int32_t width2;       /* never read; an inner record repeats width here */
  int32_t outlen;       /* set to width whenever a module writes the field */
  uint8_t host40[16];   /* the host's */
  uint8_t flags;        /* FMT_VALIDATE */
  uint8_t host57[23];   /* the host's */
} fmtctx;

/* ---- Routines the host provides ----------------------------------------------
 * One typedef per service: <name>_routine, the type of word RTN_<NAME> of
 * its routine vector. A vector slot holds any routine; host_routine is the
 * slot's type, to which a host casts its routines. */
typedef void (*host_routine)(void);
#define KELV_ROUTINE_TYPEDEF(name, vector, routine, result, parameters, users) \
  typedef result(*name##_routine) parameters;
KELV_HOST_SERVICES(KELV_ROUTINE_TYPEDEF)
#undef KELV_ROUTINE_TYPEDEF

/* The allocator object that gcb word GCB_ALLOCATOR addresses; the host may
 * keep its own state after the first word. allocate answers a block of at
 * least size bytes, aligned to 8, contents unspecified, or null to refuse
 * (the module then calls xexit with EXIT_NO_MEMORY). The module never frees
 * a block: it belongs to the host. flags is always ALLOC_FLAGS. */
#define ALLOC_FLAGS    0x2006u
#define EXIT_NO_MEMORY 1016

typedef struct host_allocator host_allocator;
struct host_allocator {
  void* (*allocate)(host_allocator* self, uint64_t size, uint32_t flags);
};

/* ---- The name table and the walk that finds it --------------------------------
 * The table is an array of name entries; entry NAME_MONTH_BASE + m is month
 * m (1 to 12), entry NAME_WEEKDAY_BASE + w weekday w (1 = Sunday to 7). An
 * entry addresses a length byte and that many 8-bit characters. */
#define NAME_MONTH_BASE    101
#define NAME_WEEKDAY_BASE  113
#define NAME_TABLE_ENTRIES (NAME_WEEKDAY_BASE + 7 + 1)

typedef const uint8_t* name_entry;

/* From gcb word GCB_WALK_START the module follows fixed byte offsets to a
 * list of links; each link leads to a node, and the first node whose holder
 * chain ends in a table gives the table. A node without a table must still
 * have readable holder words; its next link continues the walk, and a null
 * next link or node ends it without a table. */
#define WALK_B1_TO_B2     272u /* walk_start -> walk_anchor */
#define WALK_B2_TO_FIRST  24u  /* walk_anchor -> first walk_link */
#define WALK_LINK_TO_NODE 24u  /* walk_link -> walk_node */
#define WALK_NODE_NEXT    8u   /* walk_node -> next walk_link */
#define WALK_NODE_TO_A    48u  /* walk_node -> walk_holder */
#define WALK_A_TO_B       120u /* walk_holder -> walk_table_holder */
#define WALK_B_TO_TABLE   112u /* walk_table_holder -> the name table */

typedef struct walk_table_holder {
  uint8_t host0[WALK_B_TO_TABLE];
  const name_entry* table; /* null: this node carries no table */
} walk_table_holder;

typedef struct walk_holder {
  uint8_t host0[WALK_A_TO_B];
  const walk_table_holder* table_holder;
} walk_holder;

typedef struct walk_link walk_link;
typedef struct walk_node {
  uint8_t host0[WALK_NODE_NEXT];
  const walk_link* next; /* null ends the walk */
  uint8_t host16[WALK_NODE_TO_A - WALK_NODE_NEXT - 8];
  const walk_holder* holder;
} walk_node;

struct walk_link {
  uint8_t host0[WALK_LINK_TO_NODE];
  const walk_node* node; /* null ends the walk */
};

typedef struct walk_anchor {
  uint8_t host0[WALK_B2_TO_FIRST];
  const walk_link* first; /* null: no table */
} walk_anchor;

typedef struct walk_start {
  uint8_t host0[WALK_B1_TO_B2];
  const walk_anchor* anchor;
} walk_start;

/* The gcb as the modules read it; every other byte is the host's. */
typedef struct gcb_words {
  const host_routine* const* vectors; /* GCB_VECTORS: by vector number */
  uint8_t* vector_state;              /* GCB_TSSVEC: the calling thread's bytes */
  uint8_t host16[GCB_WALK_START - 16];
  const walk_start* walk;             /* GCB_WALK_START */
  uint8_t host40[GCB_ALLOCATOR - GCB_WALK_START - 8];
  host_allocator* allocator;          /* GCB_ALLOCATOR */
  uint8_t host88[GCB_TOOLKIT_HANDLE - GCB_ALLOCATOR - 8];
  void* toolkit_handle;               /* GCB_TOOLKIT_HANDLE */
  uint8_t host664[GCB_WALK_DISABLED - GCB_TOOLKIT_HANDLE - 8];
  uint64_t walk_disabled;             /* GCB_WALK_DISABLED: must be 0 */
} gcb_words;

/* ---- Image information, the entry list and the entry descriptor ---------------- */
#define IMAGE_INFO_MARKER "KAV_Image_Information="
#define IMAGE_INFO_MAGIC  0xB0BDEBEDu
#define IMAGE_INFO_WORDS  UINT64_C(8)
#define IMAGE_INFO_LEVEL  "001"
#define RIGHTS_NOTICE_LENGTH 88 /* characters of the rights notice, its leading blank included */

#define PCN_HEAD_BYTES      {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}
#define PCN_SIZE            UINT64_C(1024)
#define PCN_ENTRY_COUNT     UINT64_C(1)
#define PCN_INTERFACE_LEVEL UINT64_C(9683)
#define PCN_DESCRIPTOR_KIND UINT64_C(15)
#define FMTITEM_KIND        1

typedef struct pcn_desc pcn_desc;

/* Registration entry: request 1 answers a new fmtlist, request 2 a new
 * fmtfuncs, both from the host's allocator and the host's from then on;
 * any other request answers null. */
#define REQUEST_FORMAT_LIST      1
#define REQUEST_FORMAT_FUNCTIONS 2
typedef void* (*registration_entry)(int32_t request);

/* Format function: writes exactly ctx->width bytes at ctx->out, sets
 * ctx->outlen and answers a status (RC_OK or an RC_ code). */
typedef int32_t (*format_function)(fmtctx* ctx);

/* mcn_pcns: null-terminated list of entry descriptors, one per module. */
typedef struct pcn_list {
  const pcn_desc* first;
  const pcn_desc* end; /* always null */
} pcn_list;

/* vi_mcn, what mcn_main answers. */
typedef struct image_info {
  char marker[24];           /* IMAGE_INFO_MARKER and two NULs */
  uint32_t magic;            /* IMAGE_INFO_MAGIC */
  uint32_t reserved28;       /* zero */
  uint64_t word_count;       /* IMAGE_INFO_WORDS */
  char release[6];           /* "d.dd", two NULs */
  char maintenance[20];      /* 16-character maintenance tag, four NULs */
  char build_date[12];       /* "Mmm dd yyyy", one NUL */
  uint8_t reserved78[18];    /* zero */
  const pcn_list* pcns;      /* mcn_pcns */
  const char* rights_notice; /* RIGHTS_NOTICE_LENGTH characters, leading blank, NUL */
  char level[8];             /* IMAGE_INFO_LEVEL, five NULs */
} image_info;

struct pcn_desc {
  uint8_t head[8];           /* PCN_HEAD_BYTES */
  uint64_t size_a;           /* PCN_SIZE */
  uint64_t size_b;           /* PCN_SIZE */
  char entry_name[8];        /* registration entry's name, no terminator */
  uint64_t reserved32;       /* zero */
  registration_entry entry;  /* the registration entry function */
  uint64_t entry_count;      /* PCN_ENTRY_COUNT */
  uint64_t interface_level;  /* PCN_INTERFACE_LEVEL */
  uint32_t module_value;     /* per-module value, the host's to define */
  uint32_t reserved68;       /* zero */
  uint64_t descriptor_kind;  /* PCN_DESCRIPTOR_KIND */
};

/* ---- Registration blocks ---------------------------------------------------------- */

/* One format: its name and widths; the module's own, read in place. */
typedef struct fmtitem {
  char name[38];          /* upper-case format name, zero filled */
  int16_t min_width;
  int16_t max_width;
  int16_t default_width;
  int16_t item_kind;      /* FMTITEM_KIND */
  uint16_t reserved46[4]; /* zero */
} fmtitem;

/* Answer to request 1. */
typedef struct fmtlist {
  int32_t count;
  uint8_t host4[4]; /* not written by the module */
  const fmtitem* items;
} fmtlist;

/* Answer to request 2: 8 + 8 * count bytes; functions[i] formats items[i]. */
typedef struct fmtfuncs {
  uint8_t host0[8]; /* not written by the module */
  format_function functions[1];
} fmtfuncs;

/* ---- Version record ---------------------------------------------------------------- */
#define VERINFO_SIZE 208u
/* Words 12 and 14 each address a marker followed by blanks up to
 * VERINFO_MARKER_FIELD_LENGTH characters, then a NUL. */
#define VERINFO_HOTFIX_MARKER            "KAV_VERSION_HOTFIX_NUMBER="
#define VERINFO_IMAGE_DESCRIPTION_MARKER "VERCON_IMAGE_DESCRIPTION="
#define VERINFO_MARKER_FIELD_LENGTH      65

/* What tkvercn1 copies; the texts are the module's, read in place. */
typedef struct verinfo {
  const char* release_build_tag; /* 0: maintenance tag and two digits */
  const char* build_tree;        /* 1: 30 characters, "part:part" */
  const char* empty2;            /* 2: "" */
  int64_t build_time;            /* 3: seconds since the Unix epoch */
  const char* base4;             /* 4: "base" */
  const char* token1;            /* 5: 8 letters and digits */
  const char* base6;             /* 6: the same text as base4 */
  const char* token2;            /* 7: 19 characters, one '-' and one '/' */
  const char* empty8;            /* 8: "" */
  const char* version9;          /* 9: "version" */
  const char* colons10;          /* 10: "::" */
  const char* empty11;           /* 11: "" */
  const char* hotfix_field;      /* 12: VERINFO_HOTFIX_MARKER and blanks */
  const char* token3;            /* 13: three '$' groups */
  const char* image_description; /* 14: VERINFO_IMAGE_DESCRIPTION_MARKER and blanks */
  const char* build_host;        /* 15: 5 lower-case letters */
  const char* build_date_text;   /* 16: 28 characters */
  uint64_t reserved[9];          /* 17 to 25: zero */
} verinfo;

/* ---- Entries the host calls -------------------------------------------------------- */

/* mcn_main: stores gcb and pidb (passed through untouched), copies the
 * toolkit handle and answers vi_mcn; called before anything but tkvercn1
 * (a format or registration call before it crashes), and a second call
 * does all of it again. */
typedef const image_info* (*module_control_entry)(void* gcb, void* pidb);

/* tkvercn1: copies VERINFO_SIZE bytes into buffer (any alignment) and
 * answers 0; needs no mcn_main. */
typedef int32_t (*version_query)(void* buffer);

/* ---- Pinned layouts ------------------------------------------------------------------ */
KELV_PIN(offsetof(fmtctx, width) == 0);
KELV_PIN(offsetof(fmtctx, decimals) == 4);
KELV_PIN(offsetof(fmtctx, value) == 8);
KELV_PIN(offsetof(fmtctx, out) == 24);
KELV_PIN(offsetof(fmtctx, width2) == 32);
KELV_PIN(offsetof(fmtctx, outlen) == 36);
KELV_PIN(offsetof(fmtctx, flags) == 56);
KELV_PIN(sizeof(fmtctx) == 80 && KELV_ALIGNOF(fmtctx) == 8);

KELV_PIN(sizeof(host_allocator) == 8);

KELV_PIN(offsetof(walk_start, anchor) == WALK_B1_TO_B2);
KELV_PIN(offsetof(walk_anchor, first) == WALK_B2_TO_FIRST);
KELV_PIN(offsetof(walk_link, node) == WALK_LINK_TO_NODE);
KELV_PIN(offsetof(walk_node, next) == WALK_NODE_NEXT);
KELV_PIN(offsetof(walk_node, holder) == WALK_NODE_TO_A);
KELV_PIN(offsetof(walk_holder, table_holder) == WALK_A_TO_B);
KELV_PIN(offsetof(walk_table_holder, table) == WALK_B_TO_TABLE);

KELV_PIN(offsetof(gcb_words, vectors) == GCB_VECTORS);
KELV_PIN(offsetof(gcb_words, vector_state) == GCB_TSSVEC);
KELV_PIN(offsetof(gcb_words, walk) == GCB_WALK_START);
KELV_PIN(offsetof(gcb_words, allocator) == GCB_ALLOCATOR);
KELV_PIN(offsetof(gcb_words, toolkit_handle) == GCB_TOOLKIT_HANDLE);
KELV_PIN(offsetof(gcb_words, walk_disabled) == GCB_WALK_DISABLED);
KELV_PIN(sizeof(gcb_words) == GCB_SIZE && KELV_ALIGNOF(gcb_words) == 8);

KELV_PIN(sizeof(pcn_list) == 16);
KELV_PIN(offsetof(image_info, marker) == 0);
KELV_PIN(offsetof(image_info, magic) == 24);
KELV_PIN(offsetof(image_info, reserved28) == 28);
KELV_PIN(offsetof(image_info, word_count) == 32);
KELV_PIN(offsetof(image_info, release) == 40);
KELV_PIN(offsetof(image_info, maintenance) == 46);
KELV_PIN(offsetof(image_info, build_date) == 66);
KELV_PIN(offsetof(image_info, reserved78) == 78);
KELV_PIN(offsetof(image_info, pcns) == 96);
KELV_PIN(offsetof(image_info, rights_notice) == 104);
KELV_PIN(offsetof(image_info, level) == 112);
KELV_PIN(sizeof(image_info) == 120 && KELV_ALIGNOF(image_info) == 8);

KELV_PIN(offsetof(pcn_desc, size_a) == 8);
KELV_PIN(offsetof(pcn_desc, size_b) == 16);
KELV_PIN(offsetof(pcn_desc, entry_name) == 24);
KELV_PIN(offsetof(pcn_desc, reserved32) == 32);
KELV_PIN(offsetof(pcn_desc, entry) == 40);
KELV_PIN(offsetof(pcn_desc, entry_count) == 48);
KELV_PIN(offsetof(pcn_desc, interface_level) == 56);
KELV_PIN(offsetof(pcn_desc, module_value) == 64);
KELV_PIN(offsetof(pcn_desc, reserved68) == 68);
KELV_PIN(offsetof(pcn_desc, descriptor_kind) == 72);
KELV_PIN(sizeof(pcn_desc) == 80 && KELV_ALIGNOF(pcn_desc) == 8);

KELV_PIN(offsetof(fmtitem, min_width) == 38);
KELV_PIN(offsetof(fmtitem, max_width) == 40);
KELV_PIN(offsetof(fmtitem, default_width) == 42);
KELV_PIN(offsetof(fmtitem, item_kind) == 44);
KELV_PIN(offsetof(fmtitem, reserved46) == 46);
KELV_PIN(sizeof(fmtitem) == 54 && KELV_ALIGNOF(fmtitem) == 2);

KELV_PIN(offsetof(fmtlist, count) == 0);
KELV_PIN(offsetof(fmtlist, items) == 8);
KELV_PIN(sizeof(fmtlist) == 16);
KELV_PIN(offsetof(fmtfuncs, functions) == 8);
KELV_PIN(sizeof(fmtfuncs) == 16);

KELV_PIN(offsetof(verinfo, build_time) == 24);
KELV_PIN(offsetof(verinfo, hotfix_field) == 96);
KELV_PIN(offsetof(verinfo, token3) == 104);
KELV_PIN(offsetof(verinfo, build_host) == 120);
KELV_PIN(offsetof(verinfo, build_date_text) == 128);
KELV_PIN(offsetof(verinfo, reserved) == 136);
KELV_PIN(sizeof(verinfo) == VERINFO_SIZE && KELV_ALIGNOF(verinfo) == 8);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* __ASSEMBLER__ */
#endif /* KELV_HOST_INTERFACE_H */
