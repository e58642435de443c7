// Records that the host reads from or hands to a module, byte for byte.
// Every offset and size is pinned: the host reads these in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/gcb_layout.h"

struct fmtctx;

extern "C" {

// ---- Image information and the entry descriptor -------------------------

struct pcn_desc;

// Registration entry: request 1 answers a fmtlist, request 2 a fmtfuncs.
using registration_entry = void* (*)(int32_t request);

// Format function: writes ctx->width bytes at ctx->out and returns a status.
using format_function = int32_t (*)(fmtctx* ctx);

// mcn_pcns: null-terminated list of entry descriptors (one per module).
struct pcn_list {
  const pcn_desc* first;
  const pcn_desc* end;  // always null
};

struct image_info {
  char marker[24];            // "KAV_Image_Information=" and two NULs
  uint32_t magic;             // IMAGE_INFO_MAGIC
  uint32_t reserved28;        // zero
  uint64_t word_count;        // IMAGE_INFO_WORDS
  char release[6];            // "d.dd", two NULs
  char maintenance[20];       // 16-character maintenance tag, four NULs
  char build_date[12];        // "Mmm dd yyyy", one NUL
  uint8_t reserved78[18];     // zero
  const pcn_list* pcns;       // mcn_pcns
  const char* rights_notice;  // 88 characters, leading blank, NUL
  char level[8];              // "001", five NULs
};

struct pcn_desc {
  uint8_t head[8];             // 00 00 FF FF FF FF FF FF
  uint64_t size_a;             // 1024
  uint64_t size_b;             // 1024
  char entry_name[8];          // registration entry name, no terminator
  uint64_t reserved32;         // zero
  registration_entry entry;    // the registration entry function
  uint64_t entry_count;        // 1
  uint64_t interface_level;    // 9683
  uint32_t module_value;       // per-module value, the host's to define
  uint32_t reserved68;         // zero
  uint64_t descriptor_kind;    // 15
};

// ---- Registration blocks ------------------------------------------------

struct fmtitem {
  char name[38];             // upper-case format name, zero filled
  int16_t min_width;
  int16_t max_width;
  int16_t default_width;
  int16_t item_kind;         // 1 in both modules
  uint16_t reserved46[4];    // zero
};

struct fmtlist {
  int32_t count;
  uint8_t host4[4];          // not written by the module
  const fmtitem* items;
};

// The function array continues past the first element for count > 1.
struct fmtfuncs {
  uint8_t host0[8];          // not written by the module
  format_function functions[1];
};

// ---- Version record -----------------------------------------------------

struct verinfo {
  const char* release_build_tag;  // 0: maintenance tag and two digits
  const char* build_tree;         // 1: 30 characters, "part:part"
  const char* empty2;             // 2: ""
  int64_t build_time;             // 3: seconds since the Unix epoch
  const char* base4;              // 4: "base"
  const char* token1;             // 5: 8 letters and digits
  const char* base6;              // 6: the same text as base4
  const char* token2;             // 7: 19 characters, one '-' and one '/'
  const char* empty8;             // 8: ""
  const char* version9;           // 9: "version"
  const char* colons10;           // 10: "::"
  const char* empty11;            // 11: ""
  const char* hotfix_field;       // 12: marker and blanks, 65 characters
  const char* token3;             // 13: three '$' groups
  const char* image_description;  // 14: marker and blanks, 65 characters
  const char* build_host;         // 15: 5 lower-case letters
  const char* build_date_text;    // 16: 28 characters
  uint64_t reserved[9];           // 17 to 25: zero
};

// ---- Host side ------------------------------------------------------------

// The allocator object; the host may keep more state after the first word.
struct host_allocator {
  void* (*allocate)(host_allocator* self, uint64_t size, uint32_t flags);
};

// Host routines reached through the routine vectors, as the stubs pass them.
using xexit_routine = void (*)(int32_t code, int32_t zero);
using zfmmiss_routine = int32_t (*)(fmtctx* ctx);
using zday_routine = double (*)(double day);
using zjuldat_routine = double (*)(double* year, double* month, double* day, double day_number);
using zymdjul_routine = void (*)(double* year, double* month, double* day, double serial);
using zwekday_routine = double (*)(double day);
using zwrdmdy_routine = void (*)(char* month_text, char* day_text, char* year_text,
                                 double month, double day, double year);

using module_control_entry = const image_info* (*)(void* gcb, void* pidb);
using version_query = int32_t (*)(void* buffer);

}  // extern "C"

// ---- Constants of the host interface ----------------------------------------

inline constexpr char IMAGE_INFO_MARKER[] = "KAV_Image_Information=";
inline constexpr uint32_t IMAGE_INFO_MAGIC = 0xB0BDEBEDu;
inline constexpr uint64_t IMAGE_INFO_WORDS = 8;
inline constexpr char IMAGE_INFO_LEVEL[] = "001";
inline constexpr uint8_t PCN_HEAD[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr uint64_t PCN_SIZE = 1024;
inline constexpr uint64_t PCN_ENTRY_COUNT = 1;
inline constexpr uint64_t PCN_INTERFACE_LEVEL = 9683;
inline constexpr uint64_t PCN_DESCRIPTOR_KIND = 15;
inline constexpr int16_t FMTITEM_KIND = 1;

inline constexpr int32_t REQUEST_FORMAT_LIST = 1;
inline constexpr int32_t REQUEST_FORMAT_FUNCTIONS = 2;
inline constexpr uint32_t ALLOC_FLAGS = 0x2006;
inline constexpr int32_t EXIT_NO_MEMORY = 1016;

// Name table entries: month m (1..12) at 101 + m, weekday w (1..7, Sunday
// first) at 113 + w; each addresses a length byte and that many characters.
inline constexpr int NAME_MONTH_BASE = 101;
inline constexpr int NAME_WEEKDAY_BASE = 113;
inline constexpr int NAME_TABLE_ENTRIES = NAME_WEEKDAY_BASE + 7 + 1;

// Word offsets along the name-table walk (see frame/name_table.cpp).
inline constexpr size_t WALK_B1_TO_B2 = 272;
inline constexpr size_t WALK_B2_TO_FIRST = 24;
inline constexpr size_t WALK_LINK_TO_NODE = 24;
inline constexpr size_t WALK_NODE_NEXT = 8;
inline constexpr size_t WALK_NODE_TO_A = 48;
inline constexpr size_t WALK_A_TO_B = 120;
inline constexpr size_t WALK_B_TO_TABLE = 112;

inline constexpr size_t VERINFO_SIZE = 208;

// ---- Pinned layouts -------------------------------------------------------------

static_assert(sizeof(pcn_list) == 16);
static_assert(offsetof(image_info, marker) == 0);
static_assert(offsetof(image_info, magic) == 24);
static_assert(offsetof(image_info, reserved28) == 28);
static_assert(offsetof(image_info, word_count) == 32);
static_assert(offsetof(image_info, release) == 40);
static_assert(offsetof(image_info, maintenance) == 46);
static_assert(offsetof(image_info, build_date) == 66);
static_assert(offsetof(image_info, reserved78) == 78);
static_assert(offsetof(image_info, pcns) == 96);
static_assert(offsetof(image_info, rights_notice) == 104);
static_assert(offsetof(image_info, level) == 112);
static_assert(sizeof(image_info) == 120 && alignof(image_info) == 8);

static_assert(offsetof(pcn_desc, size_a) == 8);
static_assert(offsetof(pcn_desc, size_b) == 16);
static_assert(offsetof(pcn_desc, entry_name) == 24);
static_assert(offsetof(pcn_desc, reserved32) == 32);
static_assert(offsetof(pcn_desc, entry) == 40);
static_assert(offsetof(pcn_desc, entry_count) == 48);
static_assert(offsetof(pcn_desc, interface_level) == 56);
static_assert(offsetof(pcn_desc, module_value) == 64);
static_assert(offsetof(pcn_desc, reserved68) == 68);
static_assert(offsetof(pcn_desc, descriptor_kind) == 72);
static_assert(sizeof(pcn_desc) == 80 && alignof(pcn_desc) == 8);

static_assert(offsetof(fmtitem, min_width) == 38);
static_assert(offsetof(fmtitem, max_width) == 40);
static_assert(offsetof(fmtitem, default_width) == 42);
static_assert(offsetof(fmtitem, item_kind) == 44);
static_assert(offsetof(fmtitem, reserved46) == 46);
static_assert(sizeof(fmtitem) == 54 && alignof(fmtitem) == 2);

static_assert(offsetof(fmtlist, count) == 0);
static_assert(offsetof(fmtlist, items) == 8);
static_assert(sizeof(fmtlist) == 16);
static_assert(offsetof(fmtfuncs, functions) == 8);
static_assert(sizeof(fmtfuncs) == 16);

static_assert(offsetof(verinfo, build_time) == 24);
static_assert(offsetof(verinfo, hotfix_field) == 96);
static_assert(offsetof(verinfo, token3) == 104);
static_assert(offsetof(verinfo, build_host) == 120);
static_assert(offsetof(verinfo, build_date_text) == 128);
static_assert(offsetof(verinfo, reserved) == 136);
static_assert(sizeof(verinfo) == VERINFO_SIZE && alignof(verinfo) == 8);

static_assert(sizeof(host_allocator) == 8);
