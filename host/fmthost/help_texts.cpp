// The help texts of fmthost: the tool's, and each command's own.
#include "host/fmthost/help_texts.h"

#include "host/fmthost/option_table.h"

namespace fmthost {
namespace {

// Options are listed with at least two blanks between an option and its
// text, which is how help2man, making the manual page from these texts,
// tells them apart.
const char kToolIntro[] =
    "Usage: fmthost [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Formats values with the formats the modules register, as a host does,\n"
    "and lists, inspects or checks module files.\n"
    "\n"
    "Commands:\n"
    "  format [OPTIONS] FORMAT [VALUE...]  one field a line; without VALUEs, one value\n"
    "                                      a line from the input files or standard input\n"
    "  widths [-b] FORMAT VALUE            the field at every width of the format\n"
    "  formats [--json]                    the formats of the modules, their widths\n"
    "                                      and default width\n"
    "  info MODULE                         the module's records, decoded\n"
    "  check [--no-load] MODULE            checks a module file before a host loads it\n"
    "\n";

// Follows the option sections in tool_help; its first line break ends them with a blank line. The
// rule for words after the FORMAT is what run_format relies on: arguments[0] is the FORMAT and the
// VALUEs start at arguments[1], so a -1.5 must arrive there as a plain argument. The status
// promised for a skipped module is the one run_format and run_formats return when set.skipped is
// not empty, even if every value was formatted.
const char kToolOutro[] =
    "\n"
    "Options stand before the command or after it; after the FORMAT of format\n"
    "and widths every word is a VALUE, so that -1.5 is a value there. The\n"
    "first -- ends the options, also after the FORMAT, and is no VALUE.\n"
    "\n"
    "Without --module, fmthost loads every *.so of the KELV_MODULE_PATH\n"
    "directories (colon-separated), else the modules beside fmthost:\n"
    "../lib/kelv from its directory when installed, the build's modules in a\n"
    "build tree. A module name such as kelvanor is a file of the current\n"
    "directory when one is there, else kelvanor.so in those directories. A\n"
    "*.so of those directories that does not load is reported and skipped,\n"
    "and the exit status is then 1.\n"
    "\n";

}  // namespace

// The VALUE forms and the limits of the formats, in the tool's help and
// in the help of the commands that take values.
const char kValueHelp[] =
    "A VALUE is one of:\n"
    "  seconds    from the host's day 0, 1960-01-01 00:00 UTC: 2088633600,\n"
    "             +86400, -1.5, 1e9; a fraction counts. With --unix, Unix\n"
    "             seconds from 1970-01-01 00:00 UTC instead (host seconds are\n"
    "             Unix seconds + 315619200, the 3653 days between).\n"
    "  @seconds   Unix seconds, with or without --unix: @1773066600,\n"
    "             @-86400.5\n"
    "  now        the moment the value is read\n"
    "  date       an ISO date, midnight of that day: 2026-03-09; the year has\n"
    "             four or five digits: 10000-01-01\n"
    "  date-time  2026-03-09T14:30:00 or 2026-03-09 14:30:00, optionally with a\n"
    "             fraction of a second (2026-03-09T14:30:00.25) and then Z for\n"
    "             UTC or an offset ahead of UTC: 2026-03-09T15:30:00+01:00 and\n"
    "             2026-03-09T09:30:00-05:00 are 2026-03-09T14:30:00Z. Without\n"
    "             either, the time is UTC; with --as-written, the date is the\n"
    "             one written, whatever the offset.\n"
    "  .          a missing value: the field shows the host's missing-value text\n"
    "inf, -inf and nan (in any case) are not values: they are refused as not\n"
    "finite. A value is on the day its text names, however many digits its\n"
    "fraction has: 2026-03-09T23:59:59.9999999 is on 9 March.\n"
    "\n"
    "The formats show the days from 1582-01-01 to 20000-12-31 (seconds\n"
    "-11928470400 to 569318630399). A field of stars (*******, as wide as the\n"
    "field) shows a value outside those days, or one whose names do not fit\n"
    "the width; it is no error. Long names, a locale's or five-digit years,\n"
    "can also cut the year of a field short, or give stars for its year:\n"
    "fmthost widths FORMAT VALUE shows the width that holds a value whole,\n"
    "and format says once a run which value and width it was. The host's\n"
    "calendar is Gregorian, except that years divisible by 4000 are not leap\n"
    "years: 4000-02-29 does not exist, and 9999-12-31 is a Wednesday.\n"
    "\n";

namespace {

// The usage lines mirror the refusals of choose_column and run_format. -d and --csv stand inside
// the brackets of --field because they are refused without it, while --header stands outside
// because it is accepted alone. VALUEs are missing from the second form because -f, --field and
// --header each refuse them: with --field 3, a FORMAT and one VALUE make two arguments, and the
// command stops. The line limit of 65536 is typed into the text, so a changed default must be
// changed here too. Lines are broken by hand, as command_help joins the texts without wrapping
// them.
const char kFormatIntro[] =
    "Usage: fmthost format [OPTIONS] FORMAT [VALUE...]\n"
    "   or: fmthost format [OPTIONS] [-f FILE]... [--field LIST [-d C] [--csv]] [--header]\n"
    "                      FORMAT\n"
    "\n"
    "Writes each VALUE's field in FORMAT, exactly WIDTH characters, one a line.\n"
    "Without VALUEs, reads one value a line from each FILE in turn, or from\n"
    "standard input. What is formatted is written out each time fmthost waits\n"
    "for more input, so that typed lines or 'tail -f LOG | fmthost format FORMAT'\n"
    "show each field as its line comes.\n"
    "\n"
    "With --field, the values are those fields of each line, fields being\n"
    "parted by the delimiter: --field 3,5 (or --field 3 --field 5) formats\n"
    "fields 3 and 5 in one pass, and with --header --field when picks the\n"
    "field whose header is 'when'. Each field is replaced by the formatted\n"
    "one, with the same width and value options for all, and the rest of the\n"
    "line is written as it was, byte for byte. A formatted field that holds\n"
    "the delimiter would add a field: it is a bad field, unless --csv is\n"
    "given. With --csv the lines are CSV records (RFC 4180): a field in\n"
    "double quotes may hold the delimiter, line breaks and doubled quotes, and\n"
    "a formatted field that holds the delimiter is written in quotes. A record\n"
    "that is no CSV record, wherever its fault, is written as it came and\n"
    "reported with its line and field, and reading goes on at its next line.\n"
    "\n"
    "Every value gives one output line, so that output line n belongs to input\n"
    "line n. A bad value gives WIDTH question marks ('?') in place of its field;\n"
    "its line number, text and the reason go to standard error, and the exit\n"
    "status is 1; the other values are still written. A line without a field\n"
    "is written as it was, and reported. At the end, one line counts the bad\n"
    "values by kind. A line is read whole up to the line limit (65536 bytes\n"
    "unless --line-limit raises it); of a longer one, the fields within the\n"
    "limit are formatted and the rest is written as it came, or, when a field\n"
    "lies beyond it, the whole line is, and reported. A UTF-8 byte-order mark\n"
    "in front of a file's first line is skipped; a UTF-16 file is named as\n"
    "such. A width the format refuses stops the command (status 2), as does\n"
    "output that cannot be written.\n"
    "\n";

// The first example passes a VALUE, the second reads lines. The second needs both of its switches:
// --header because its fields are given by name, which choose_column refuses otherwise, and --csv
// because the delimiter would else be a tab, not the comma.
const char kFormatOutro[] =
    "\n"
    "Examples:\n"
    "  fmthost format DTWKDATX 2026-03-09\n"
    "  fmthost format --csv --header --field ordered,shipped DTDATE < orders.csv\n"
    "\n";

// Unlike format, widths has no form without a VALUE. Its rows carry the width in front of the
// field, so they are not bare fields as the lines of format are.
const char kWidthsIntro[] =
    "Usage: fmthost widths [OPTIONS] FORMAT VALUE\n"
    "\n"
    "Writes VALUE's field in FORMAT at every width from the format's minimum to\n"
    "its maximum, one row each: the width, two blanks, the field.\n"
    "\n";

// Uses the format and date of the first format example, so that the one field shown there can be
// compared with the field at every width.
const char kWidthsOutro[] =
    "\n"
    "Example: fmthost widths DTWKDATX 2026-03-09\n"
    "\n";

// The keys are those write_json writes, in the same order, and scripts depend on them: a key
// renamed or added there must be changed here as well. The table described is that of write_table,
// where widths 5 to 9 read 5-9. Order by name comes from rows_of, which keeps the load order for a
// name that two modules register.
const char kFormatsIntro[] =
    "Usage: fmthost formats [--json] [--module MODULE]...\n"
    "\n"
    "Lists every format of the modules found: a header line, then one line a\n"
    "format with its name, its module, its widths (lowest-highest) and its\n"
    "default width, by name. With --json, the same as one JSON array of\n"
    "objects with the keys format, module, path, min_width, max_width and\n"
    "default_width.\n"
    "\n";

// The parts are listed in the order run_info prints them, from show_elf to show_version. The text
// says that the module is loaded because info, unlike check with --no-load, has no way to look at
// the file alone.
const char kInfoIntro[] =
    "Usage: fmthost info MODULE\n"
    "\n"
    "Loads MODULE (a file, or a module name such as kelvanor) into the reference\n"
    "host and shows, decoded: the file's linking, the image information, the\n"
    "entry descriptor, the registered formats and the version record.\n"
    "\n";

// The time, memory, file and capture limits are typed in as plain text, not taken from constants,
// so a change to the limits that check applies must be repeated here. The same holds for the list
// of compared process state. The note on running code stands before the sandbox details because it
// tells the user when to choose --no-load.
const char kCheckIntro[] =
    "Usage: fmthost check [--timeout SECONDS] [--no-load] MODULE\n"
    "\n"
    "Checks MODULE (a file, or a module name such as kelvanor) against the host\n"
    "interface. First the file alone: the ELF entry address, symbolic binding,\n"
    "full RELRO, the stack, the exported names a host needs, the image\n"
    "information, descriptor list and entry descriptor.\n"
    "\n"
    "Then, unless --no-load is given, check loads MODULE and runs its code, as a\n"
    "host would: its initialisers, the control entry, both registration requests,\n"
    "each format's width check and the version record. Like ldd, it thus runs\n"
    "code from the file it is asked to judge: use --no-load on a file you would\n"
    "not run.\n"
    "\n"
    "Each check that runs module code runs in a sandbox of its own: a process\n"
    "under the init of a PID namespace of its own (with a user namespace when\n"
    "the tool is unprivileged; where no namespace can be made, a process group,\n"
    "said in one line), with no new privileges, at most SECONDS (default 5) of\n"
    "time, 256 MiB of memory and files of 16 MiB. Nothing the module starts\n"
    "outlives the check, even when the tool is killed, and the module can\n"
    "neither see nor signal the tool. A module that exceeds a limit, crashes or\n"
    "ends the process fails that check, and the other checks still run.\n"
    "\n"
    "A module owns no messages: whatever it writes to standard output or error\n"
    "is captured (the first 4 KiB kept) and fails. Around each piece of module\n"
    "code the check compares the process before and after: open descriptors,\n"
    "signal dispositions and mask, alarm and interval timers, threads and child\n"
    "processes, working directory, umask, environment, LC_* locale, and the SSE\n"
    "and x87 floating-point controls; each change is named in a FAIL line.\n"
    "Each check's line is written as soon as its result is known: pass, FAIL,\n"
    "or skip for a check that needs one that failed. A sandbox that cannot be\n"
    "made or output that cannot be written ends check with status 2.\n"
    "\n";


// One command's texts around its option lines. The pointers refer to string constants that last as
// long as the program, so a row owns nothing and can be copied freely.
struct command_text {
  const char* command;
  const char* intro;  // before the options
  // Must not be null, as it is appended to a string: a command without closing text has "\n" here,
  // which still leaves a blank line after its options.
  const char* outro;  // after them
};

// Holds the addresses of the texts, which must therefore be declared above it. A command needs a
// row here to have a help of its own; without one, command_help returns an empty string for it.
// The order of the rows does not matter, since each name stands in one row only.
constexpr command_text kCommandTexts[] = {
    {"format", kFormatIntro, kFormatOutro}, {"widths", kWidthsIntro, kWidthsOutro},
    {"formats", kFormatsIntro, "\n"},       {"info", kInfoIntro, "\n"},
    {"check", kCheckIntro, "\n"},
};

}  // namespace

// The intro ends with a blank line and the outro starts with one, so the option sections need no
// spacing of their own. The value forms and the exit statuses are not added here.
std::string tool_help() { return kToolIntro + option_sections() + kToolOutro; }

// Compares whole names, so "format" does not find the row of "formats", nor does a shortened name
// find any. For "widths" the result is kWidthsIntro, the line "Options:", the lines of the options
// widths takes, and kWidthsOutro. kValueHelp is not part of the result, even for the commands that
// take values.
std::string command_help(std::string_view command) {
  for (const command_text& t : kCommandTexts) {
    // The inner parentheses are needed: they make a std::string of the heading and the option
    // lines first. Without them, t.intro + "Options:\n" would add two pointers, which does not
    // compile.
    if (command == t.command) return t.intro + ("Options:\n" + option_lines(command_bit_of(command))) + t.outro;
  }
  // Cannot be mistaken for the help of a known command, which holds at least its intro.
  return {};
}

}  // namespace fmthost
