#include "host/fmthost/command_line.h"

#include <getopt.h>

#include <cstring>
#include <string_view>

namespace fmthost {
namespace {

// getopt_long's value for each long option without a short one.
enum long_only : int {
  kVersion = 256,
  kModule,
  kNames,
  kDropBadLines,
  kTimeout,
  kNoLoad,
  kField,
  kCsv,
  kJson,
  kUnix,
  kHeader,
};

// '+': no reordering, the loop below decides what an argument ends;
// ':': a missing value is told apart from an unknown option.
constexpr char kShortOptions[] = "+:hbw:f:d:";

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"width", required_argument, nullptr, 'w'},
    {"show-blanks", no_argument, nullptr, 'b'},
    {"module", required_argument, nullptr, kModule},
    {"names", required_argument, nullptr, kNames},
    {"drop-bad-lines", no_argument, nullptr, kDropBadLines},
    {"timeout", required_argument, nullptr, kTimeout},
    {"no-load", no_argument, nullptr, kNoLoad},
    {"file", required_argument, nullptr, 'f'},
    {"field", required_argument, nullptr, kField},
    {"delimiter", required_argument, nullptr, 'd'},
    {"csv", no_argument, nullptr, kCsv},
    {"json", no_argument, nullptr, kJson},
    {"unix", no_argument, nullptr, kUnix},
    {"header", no_argument, nullptr, kHeader},
    {nullptr, 0, nullptr, 0},
};

// The long options that word (after "--", before any "=") is a prefix of.
int long_options_matching(std::string_view word) {
  int matches = 0;
  for (const option* o = kLongOptions; o->name; ++o) {
    const std::string_view name = o->name;
    if (name == word) return 1;
    if (name.starts_with(word)) ++matches;
  }
  return matches;
}

// The option as the user wrote it: "--timeout" of "--timeout=1", "-w" of "-w".
std::string option_named(std::string_view word, int short_option) {
  if (word.starts_with("--")) return std::string(word.substr(0, word.find('=')));
  return std::string("-") + static_cast<char>(short_option);
}

// The option_bit of each option a command may refuse.
struct given_bit {
  int code;
  option_bit bit;
};
constexpr given_bit kGivenBits[] = {
    {'w', kOptionWidth},
    {'b', kOptionShowBlanks},
    {kModule, kOptionModule},
    {kNames, kOptionNames},
    {kDropBadLines, kOptionDropBadLines},
    {kTimeout, kOptionTimeout},
    {kNoLoad, kOptionNoLoad},
    {'f', kOptionFile},
    {kField, kOptionField},
    {'d', kOptionDelimiter},
    {kCsv, kOptionCsv},
    {kJson, kOptionJson},
    {kUnix, kOptionUnix},
    {kHeader, kOptionHeader},
};

// Takes the option getopt_long returned as code, with its value; false,
// with the reason, for a bad value.
bool take(int code, const char* value, command_line& out, std::string& error) {
  for (const given_bit& g : kGivenBits) {
    if (g.code == code) out.given |= g.bit;
  }
  switch (code) {
    case 'h': out.help = true; break;
    case kVersion: out.version = true; break;
    case 'b': out.show_blanks = true; break;
    case kModule: out.modules.emplace_back(value); break;
    case kNames: out.names = value; break;
    case kDropBadLines: out.drop_bad_lines = true; break;
    case kTimeout: out.timeout = value; break;
    case kNoLoad: out.no_load = true; break;
    case 'f': out.files.emplace_back(value); break;
    case kCsv: out.csv = true; break;
    case kJson: out.json = true; break;
    case kHeader: out.header = true; break;
    case kUnix: out.numbers = plain_numbers::unix_seconds; break;
    case 'w':
      out.width = parse_whole_number(value);
      out.width_text = value;
      if (!out.width) {
        error = "width " + quoted(value) + " is not a whole number";
        return false;
      }
      break;
    case kField:
      out.field = parse_whole_number(value);
      if (!out.field || *out.field < 1) {
        error = "field " + quoted(value) + " is not a field number (1 or more)";
        return false;
      }
      break;
    case 'd':
      if (std::strlen(value) != 1 || value[0] == '\n') {
        error = "delimiter " + quoted(value) + " is not one character (byte) other than a newline";
        return false;
      }
      out.delimiter = value[0];
      break;
  }
  return true;
}

}  // namespace

bool command_takes_format(const std::string& command) { return command == "format" || command == "widths"; }

bool parse_command_line(int argc, char* const* argv, command_line& out, std::string& error) {
  opterr = 0;
  optind = 0;  // a fresh scan, also when called more than once
  bool arguments_only = false;
  bool ended = false;  // a "--" was read: a later one is an argument
  for (;;) {
    const int word = optind == 0 ? 1 : optind;  // getopt_long sets 0 to 1 on its first call
    if (word >= argc) break;
    const std::string_view text = argv[word];
    // The first "--" ends the options, also after a FORMAT, where no
    // option is read but "--" is no value either.
    if (!ended && text == "--") {
      arguments_only = ended = true;
      optind = word + 1;
      continue;
    }
    const int code = arguments_only ? -1 : getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (code == -1) {
      // An argument: the command, or one of its arguments.
      if (optind >= argc && !arguments_only) break;
      const int at = arguments_only ? word : optind;
      if (out.command.empty()) {
        out.command = argv[at];
      } else {
        out.arguments.emplace_back(argv[at]);
        // After the FORMAT of format and widths, every word is an argument.
        if (command_takes_format(out.command)) arguments_only = true;
      }
      optind = at + 1;
      continue;
    }
    if (code == ':') {
      error = "option " + option_named(text, optopt) + " needs a value";
      return false;
    }
    if (code == '?') {
      const bool long_form = text.starts_with("--");
      if (long_form && optopt != 0) {
        error = "option " + option_named(text, optopt) + " takes no value";
      } else if (long_form && long_options_matching(option_named(text, 0).substr(2)) > 1) {
        error = "option " + quoted(option_named(text, 0)) + " is ambiguous";
      } else {
        error = "unknown option " + quoted(long_form ? option_named(text, 0) : option_named(text, optopt));
      }
      return false;
    }
    if (!take(code, optarg, out, error)) return false;
  }
  return true;
}

}  // namespace fmthost
