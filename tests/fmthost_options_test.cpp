// fmthost's option table, row by row: every option is read by the parser
// in each of its spellings, taken by exactly the commands its row names,
// listed in the help of those commands, and offered, with its value
// skipped, by the bash completion.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/fmthost/command_line.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/option_checks.h"
#include "host/fmthost/option_table.h"
#include "tests/run_program.h"

namespace {

using fmthost::command_line;
using fmthost::option_row;

std::string run_tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FMTHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const kelv_test::program_run r = kelv_test::run_program(argv, {});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The completion's replies, one line per request, for each request a line
// of words, the last of them the one completed.
std::vector<std::string> completions(const std::vector<std::string>& requests) {
  std::string script = "source \"$1\"\n";
  for (const std::string& request : requests) {
    std::istringstream in(request);
    std::string words;
    for (std::string w; in >> w;) words += " '" + w + "'";  // no word of a request holds a quote
    script += "COMP_WORDS=(\"$2\"" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _fmthost; "
              "echo \"${COMPREPLY[*]}\"\n";
  }
  const kelv_test::program_run r =
      kelv_test::run_program({"/bin/bash", "-c", script, "completion", FMTHOST_COMPLETION, FMTHOST_PATH}, {});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string w; in >> w;) words.insert(w);
  return words;
}

// A value each kind of option takes.
const std::map<std::string, std::string> kSampleValues = {
    {"MODULE", "kelvamit"}, {"ID", "en"}, {"WIDTH", "7"},  {"FILE", "-"},       {"LIST", "2,3"},
    {"C", ";"},             {"N", "3"},   {"BYTES", "1K"}, {"SECONDS", "5"},
};

// The option line of a help: the label at the start of a line, then at
// least two blanks.
bool lists(const std::string& help, const option_row& row) {
  return help.find("\n  " + fmthost::option_label(row) + "  ") != std::string::npos;
}

TEST(OptionTable, TheParserTheHelpAndTheCompletionAgree) {
  const std::span<const option_row> rows = fmthost::option_table();
  const std::string tool_help = run_tool({"--help"});
  std::map<std::string, std::string> command_help;
  for (const fmthost::command_name& c : fmthost::kCommandNames) command_help[c.name] = run_tool({c.name, "--help"});

  std::vector<std::string> requests = {"--"};
  for (const fmthost::command_name& c : fmthost::kCommandNames) requests.push_back(std::string(c.name) + " --");
  for (const option_row& row : rows) {
    const std::string value = row.argument ? " " + kSampleValues.at(row.argument) : "";
    requests.push_back(std::string("--") + row.long_name + value + " fo");
    if (row.short_name) requests.push_back(std::string("-") + row.short_name + value + " fo");
  }
  const std::vector<std::string> replies = completions(requests);
  ASSERT_EQ(replies.size(), requests.size());
  std::map<std::string, std::set<std::string>> offered;  // by command, "" for none
  offered[""] = words_of(replies[0]);
  for (size_t c = 0; c < std::size(fmthost::kCommandNames); ++c) {
    offered[fmthost::kCommandNames[c].name] = words_of(replies[1 + c]);
  }
  size_t reply = 1 + std::size(fmthost::kCommandNames);

  for (size_t i = 0; i < rows.size(); ++i) {
    const option_row& row = rows[i];
    SCOPED_TRACE(row.long_name);
    ASSERT_TRUE(!row.argument || kSampleValues.count(row.argument)) << "no sample value for " << row.argument;
    const std::string long_name = std::string("--") + row.long_name;
    EXPECT_TRUE(lists(tool_help, row));
    EXPECT_TRUE(offered[""].count(long_name));

    // Every spelling reads the option, and only it.
    std::vector<std::vector<std::string>> spellings;
    const std::string value = row.argument ? kSampleValues.at(row.argument) : "";
    spellings.push_back(row.argument ? std::vector<std::string>{long_name, value} : std::vector{long_name});
    if (row.argument) spellings.push_back({long_name + "=" + value});
    if (row.short_name) {
      const std::string short_name = std::string("-") + row.short_name;
      spellings.push_back(row.argument ? std::vector<std::string>{short_name, value} : std::vector{short_name});
      if (row.argument) spellings.push_back({short_name + value});
    }
    for (std::vector<std::string> words : spellings) {
      for (const fmthost::command_name& c : fmthost::kCommandNames) {
        std::vector<std::string> args = {"fmthost", c.name};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        command_line cl;
        std::string error;
        ASSERT_TRUE(fmthost::parse_command_line(static_cast<int>(argv.size()), argv.data(), cl, error))
            << words[0] << ": " << error;
        EXPECT_EQ(cl.given, uint64_t{1} << i) << words[0];
        EXPECT_TRUE(cl.arguments.empty()) << words[0] << " left " << cl.arguments[0];
        const bool takes = (row.commands & c.bit) != 0;
        EXPECT_EQ(fmthost::reject_options(cl), takes ? fmthost::kExitOk : fmthost::kExitUsage) << c.name;
        EXPECT_EQ(lists(command_help[c.name], row), takes) << c.name;
        EXPECT_EQ(offered[c.name].count(long_name) == 1, takes) << c.name;
      }
    }
    // The completion skips the option's value, if any, and offers commands.
    for (int forms = row.short_name ? 2 : 1; forms > 0; --forms) {
      EXPECT_EQ(replies[reply], "format formats") << requests[reply];
      ++reply;
    }
  }
  // The completion offers nothing the table lacks.
  std::set<std::string> all;
  for (const option_row& row : rows) all.insert(std::string("--") + row.long_name);
  EXPECT_EQ(offered[""], all);
}

}  // namespace
