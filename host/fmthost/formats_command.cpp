// fmthost formats: every format of the modules found, as a table for
// people or, with --json, as a JSON array for scripts.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/fmthost/commands.h"
#include "host/fmthost/json_text.h"

namespace fmthost {
namespace {

constexpr size_t kColumnGap = 2;  // blanks after each column but the last

struct format_row {
  std::string name;
  std::string module;  // the module file's name without its .so
  std::string path;
  int min_width;
  int max_width;
  int default_width;
};

std::string module_name(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.ends_with(".so")) name.resize(name.size() - 3);
  return name;
}

// By format name; a name two modules register keeps the load order, so
// that the one a command uses comes first.
std::vector<format_row> rows_of(const module_set& set) {
  std::vector<format_row> rows;
  for (size_t m = 0; m < kelv_module_count(set.host); ++m) {
    kelv_module_info module;
    kelv_format_info f;
    if (kelv_module_at(set.host, m, &module) != KELV_OK) continue;
    for (size_t i = 0; i < module.format_count; ++i) {
      if (kelv_module_format_at(set.host, m, i, &f, nullptr, nullptr) != KELV_OK) continue;
      rows.push_back({f.name, module_name(module.path), module.path, f.min_width, f.max_width, f.default_width});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const format_row& a, const format_row& b) { return a.name < b.name; });
  return rows;
}

void write_table(const std::vector<format_row>& rows) {
  std::vector<std::vector<std::string>> cells = {{"FORMAT", "MODULE", "WIDTHS", "DEFAULT"}};
  for (const format_row& r : rows) {
    cells.push_back({r.name, r.module, std::to_string(r.min_width) + "-" + std::to_string(r.max_width),
                     std::to_string(r.default_width)});
  }
  std::vector<size_t> widths(cells.front().size(), 0);
  for (const auto& line : cells) {
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
  }
  for (const auto& line : cells) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      if (c + 1 < line.size()) text.append(widths[c] - line[c].size() + kColumnGap, ' ');
    }
    std::printf("%s\n", text.c_str());
  }
}

void write_json(const std::vector<format_row>& rows) {
  std::string text = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const format_row& r = rows[i];
    text += i == 0 ? "\n" : ",\n";
    text += "  {\"format\": " + json_string(r.name) + ", \"module\": " + json_string(r.module) +
            ", \"path\": " + json_string(r.path) + ", \"min_width\": " + std::to_string(r.min_width) +
            ", \"max_width\": " + std::to_string(r.max_width) +
            ", \"default_width\": " + std::to_string(r.default_width) + "}";
  }
  text += rows.empty() ? "]\n" : "\n]\n";
  std::fputs(text.c_str(), stdout);
}

}  // namespace

int run_formats(const command_line& cl) {
  if (!cl.arguments.empty()) return report("formats takes no arguments (try: fmthost formats --help)"), kExitUsage;
  module_set set;
  field_display unused;  // formats shows no fields
  if (int rc = open_modules(cl, set, unused); rc != kExitOk) return rc;
  const std::vector<format_row> rows = rows_of(set);
  if (cl.json) {
    write_json(rows);
  } else {
    write_table(rows);
  }
  return set.skipped.empty() ? kExitOk : kExitFailed;
}

}  // namespace fmthost
