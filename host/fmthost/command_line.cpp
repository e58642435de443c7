#include "host/fmthost/command_line.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "host/fmthost/value_parser.h"

namespace fmthost {
namespace {

bool looks_like_number(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' &&
         ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.' || names_non_finite_number(arg));
}

}  // namespace

std::optional<int32_t> parse_whole_number(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  constexpr int64_t kBeyond = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  if (ec == std::errc::result_out_of_range || magnitude > kBeyond) magnitude = kBeyond;
  const int64_t value = negative ? -magnitude : magnitude;  // [-2^31 - 1, 2^31]
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

std::string quoted(std::string_view text, size_t limit) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > limit) out += "...";
  out += "\"";
  return out;
}

bool parse_command_line(int argc, const char* const* argv, command_line& out, std::string& error) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto positional = [&] {
      if (out.command.empty()) {
        out.command = std::string(arg);
      } else {
        out.arguments.emplace_back(arg);
      }
    };
    if (options_ended || arg.size() < 2 || arg[0] != '-' || looks_like_number(arg)) {
      positional();
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // An option with a value: "--name VALUE", "--name=VALUE" or "-w VALUE" / "-wVALUE".
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      inline_value = arg.substr(2);
    }
    auto value = [&](std::string_view& v) {
      if (inline_value) {
        v = *inline_value;
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    auto no_value = [&] {
      if (!inline_value) return true;
      error = "option " + std::string(name) + " takes no value";
      return false;
    };
    std::string_view v;
    if (name == "-h" || name == "--help") {
      if (!no_value()) return false;
      out.help = true;
    } else if (name == "--version") {
      if (!no_value()) return false;
      out.version = true;
    } else if (name == "-b" || name == "--show-blanks") {
      if (!no_value()) return false;
      out.show_blanks = true;
    } else if (name == "--no-load") {
      if (!no_value()) return false;
      out.no_load = true;
    } else if (name == "--timeout") {
      if (!value(v)) return false;
      out.timeout = std::string(v);
    } else if (name == "--module") {
      if (!value(v)) return false;
      out.modules.emplace_back(v);
    } else if (name == "--names") {
      if (!value(v)) return false;
      out.names = std::string(v);
    } else if (name == "--unix") {
      if (!no_value()) return false;
      out.numbers = plain_numbers::unix_seconds;
    } else if (name == "--drop-bad-lines") {
      if (!no_value()) return false;
      out.drop_bad_lines = true;
    } else if (name == "-w" || name == "--width") {
      if (!value(v)) return false;
      out.width = parse_whole_number(v);
      out.width_text = std::string(v);
      if (!out.width) {
        error = "width " + quoted(v) + " is not a whole number";
        return false;
      }
    } else {
      error = "unknown option " + quoted(arg);
      return false;
    }
  }
  return true;
}

}  // namespace fmthost
