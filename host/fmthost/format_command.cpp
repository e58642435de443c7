// fmthost format FORMAT [VALUE...]: one field a line, for the values given
// or, without any, for each line of the input files or standard input;
// with --field, for some fields of each line, the rest of it kept.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fmthost/commands.h"
#include "host/fmthost/field_formatter.h"
#include "host/fmthost/output_buffer.h"
#include "host/fmthost/status_messages.h"
#include "host/fmthost/value_stream.h"

namespace fmthost {
namespace {

constexpr char kStandardInput[] = "-";
constexpr char kDefaultDelimiter = '\t';
constexpr char kCsvDelimiter = ',';

// The hint for the first VALUE argument that reads like an option.
std::string options_hint(const command_line& cl) {
  for (size_t i = 1; i < cl.arguments.size(); ++i) {
    if (std::string hint = option_hint(cl.arguments[i]); !hint.empty()) return hint;
  }
  return {};
}

// The column options, checked; kExitOk or the status of the refusal.
int choose_column(const command_line& cl, column_choice& column) {
  const bool fields = !cl.fields.empty();
  if ((fields || cl.header) && cl.arguments.size() > 1) {
    return report(std::string(fields ? "--field" : "--header") + " reads lines of input, not VALUE arguments" +
                  options_hint(cl)),
           kExitUsage;
  }
  column.header = cl.header;
  column.line_limit = cl.line_limit;
  if (!fields) {
    if (cl.delimiter || cl.csv) {
      return report(std::string(cl.csv ? "--csv" : "--delimiter") +
                    " says how the fields of a line are told apart: it needs --field LIST, the fields to format "
                    "(--field 3, or --field NAME with --header)"),
             kExitUsage;
    }
    return kExitOk;
  }
  for (const field_choice& c : cl.fields) {
    if (c.number == 0 && !cl.header) {
      return report("--field " + quoted(c.name) + " names a field by its header: it needs --header (or give "
                    "the field's number)"),
             kExitUsage;
    }
  }
  column.fields = cl.fields;
  column.csv = cl.csv;
  column.delimiter = cl.delimiter.value_or(cl.csv ? kCsvDelimiter : kDefaultDelimiter);
  if (column.csv && (column.delimiter == '"' || column.delimiter == '\r')) {
    return report("delimiter " + quoted(std::string_view(&column.delimiter, 1)) + " cannot part CSV fields"),
           kExitUsage;
  }
  return kExitOk;
}

// Each input file in turn; false when one could not be read (the others
// are still read).
bool stream_files(const std::vector<std::string>& files, value_stream& stream) {
  bool all_read = true;
  for (const std::string& file : files) {
    if (stream.stopped()) break;
    if (file == kStandardInput) {
      all_read &= stream.lines(STDIN_FILENO, "standard input");
      continue;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      report("cannot open " + file + ": " + std::strerror(errno));
      all_read = false;
      continue;
    }
    all_read &= stream.lines(fd, file);
    ::close(fd);
  }
  return all_read;
}

}  // namespace

int run_format(const command_line& cl) {
  if (cl.arguments.empty()) return report("format needs a FORMAT (try: fmthost format --help)"), kExitUsage;
  if (!cl.files.empty() && cl.arguments.size() > 1) {
    return report("format takes VALUEs or input files (-f), not both" + options_hint(cl)), kExitUsage;
  }
  column_choice column;
  if (int rc = choose_column(cl, column); rc != kExitOk) return rc;

  module_set set;
  chosen_format format;
  field_display display;
  if (int rc = open_format(cl, cl.arguments[0], set, format, display); rc != kExitOk) return rc;

  const int32_t width = cl.width.value_or(format.info.default_width);
  // A width the format refuses is refused for every value: say so once.
  field_formatter probe(format, width);
  if (const int32_t status = probe.call(0.0); refuses_record(status) || status == kLibraryRefused) {
    report(status_message(status, format.info, cl.width ? cl.width_text : std::to_string(width), 0));
    return kExitUsage;
  }

  output_buffer out(STDOUT_FILENO);
  value_stream stream(format, width, cl, column, display, out);
  bool input_read = true;
  if (cl.arguments.size() > 1) {
    for (size_t i = 1; i < cl.arguments.size() && !stream.stopped(); ++i) {
      stream.value(cl.arguments[i], {{}, "value", i});
    }
  } else if (!cl.files.empty()) {
    input_read = stream_files(cl.files, stream);
  } else {
    input_read = stream.lines(STDIN_FILENO, "");
  }
  if (!out.flush()) {
    report(std::string("cannot write the output: ") + std::strerror(out.error()));
    return kExitUsage;
  }
  if (const std::string summary = stream.tally().summary(); !summary.empty()) report(summary);
  if (!input_read) return kExitUsage;
  // A module of the search path that did not load was reported: the
  // values were still done, with the modules that did.
  return stream.tally().total() != 0 || !set.skipped.empty() ? kExitFailed : kExitOk;
}

}  // namespace fmthost
