#include "host/fmthost/command_line.h"

#include <getopt.h>

#include <string_view>

#include "host/fmthost/option_table.h"

namespace fmthost {
namespace {

// getopt_long's value for row i of a long option without a short one.
constexpr int kFirstLongOnly = 256;

// getopt_long's arrays, made once from the option table.
struct getopt_arrays {
  std::string shorts;
  std::vector<option> longs;
};

const getopt_arrays& arrays() {
  static const getopt_arrays made = [] {
    getopt_arrays a;
    // '+': no reordering, the loop below decides what an argument ends;
    // ':': a missing value is told apart from an unknown option.
    a.shorts = "+:";
    const std::span<const option_row> rows = option_table();
    for (size_t i = 0; i < rows.size(); ++i) {
      const option_row& row = rows[i];
      const int has_arg = row.argument ? required_argument : no_argument;
      const int code = row.short_name ? row.short_name : kFirstLongOnly + static_cast<int>(i);
      if (row.short_name) a.shorts += std::string(1, row.short_name) + (row.argument ? ":" : "");
      a.longs.push_back({row.long_name, has_arg, nullptr, code});
    }
    a.longs.push_back({nullptr, 0, nullptr, 0});
    return a;
  }();
  return made;
}

// The row of getopt_long's code; rows.size() for none.
size_t row_of(int code) {
  const std::span<const option_row> rows = option_table();
  if (code >= kFirstLongOnly) return static_cast<size_t>(code - kFirstLongOnly);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].short_name == code) return i;
  }
  return rows.size();
}

// The long options that word (after "--", before any "=") is a prefix of.
int long_options_matching(std::string_view word) {
  int matches = 0;
  for (const option_row& row : option_table()) {
    const std::string_view name = row.long_name;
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

}  // namespace

std::string option_hint(std::string_view word) {
  bool option = false;
  if (word.starts_with("--") && word.size() > 2) {
    option = long_options_matching(word.substr(2, word.find('=') - 2)) > 0;
  } else if (word.size() >= 2 && word[0] == '-') {
    option = row_of(static_cast<unsigned char>(word[1])) < option_table().size();
  }
  if (!option) return {};
  return " (" + fmthost::quoted(word) + " comes after the FORMAT, where every word is a VALUE: options stand before it)";
}

bool command_takes_format(const std::string& command) { return command == "format" || command == "widths"; }

bool parse_command_line(int argc, char* const* argv, command_line& out, std::string& error) {
  const getopt_arrays& a = arrays();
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
    const int code = arguments_only ? -1 : getopt_long(argc, argv, a.shorts.c_str(), a.longs.data(), nullptr);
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
        error = "option " + fmthost::quoted(option_named(text, 0)) + " is ambiguous";
      } else {
        error = "unknown option " + fmthost::quoted(long_form ? option_named(text, 0) : option_named(text, optopt));
      }
      return false;
    }
    const size_t row = row_of(code);
    if (row >= option_table().size()) return error = "unknown option " + fmthost::quoted(text), false;
    out.given |= uint64_t{1} << row;
    if (!option_table()[row].take(optarg, out, error)) return false;
  }
  return true;
}

}  // namespace fmthost
