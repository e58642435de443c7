// The field splitter of fmthost's column mode, on the CSV and plain lines
// people have, and the writer's fields read back by the splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fmthost/record_fields.h"

namespace {

using fmthost::csv_fault;
using fmthost::csv_field;
using fmthost::field_text;
using fmthost::record_layout;
using fmthost::split_record;

// Field number (1 for the first) of the record, as its bytes and its text.
struct field_of {
  bool found;
  std::string raw;
  std::string text;
};
field_of csv_field_of(const std::string& record, size_t number, char delimiter = ',') {
  record_layout layout;
  split_record(record, delimiter, true, 0, layout);
  if (layout.fault != csv_fault::none || number > layout.fields.size()) return {false, "", ""};
  const fmthost::field_bounds b = layout.fields[number - 1];
  const std::string raw = record.substr(b.begin, b.end - b.begin);
  return {true, raw, field_text(raw, true)};
}

TEST(RecordFields, CsvFieldsAsRfc4180WritesThem) {
  const struct {
    std::string record;
    size_t number;
    bool found;
    std::string raw;    // the field's bytes in the record
    std::string value;  // its text
  } cases[] = {
      {"a,b,c", 2, true, "b", "b"},
      {"a,b,c", 3, true, "c", "c"},
      {"a,b,c", 4, false, "", ""},
      {"", 1, true, "", ""},
      {",", 2, true, "", ""},
      {"\"a,b\",c", 1, true, "\"a,b\"", "a,b"},
      {"\"a,b\",c", 2, true, "c", "c"},
      {"x,\"say \"\"hi\"\"\",y", 2, true, "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"x,\"\"", 2, true, "\"\"", ""},
      {"\"two\nlines\",z", 2, true, "z", "z"},
      {"5\" disk,0", 1, true, "5\" disk", "5\" disk"},  // a quote inside an unquoted field is text
      {" \"a\" ,0", 1, true, " \"a\" ", " \"a\" "},      // so is one after a blank
  };
  for (const auto& c : cases) {
    const field_of f = csv_field_of(c.record, c.number);
    EXPECT_EQ(f.found, c.found) << c.record << " #" << c.number;
    EXPECT_EQ(f.raw, c.raw) << c.record << " #" << c.number;
    EXPECT_EQ(f.text, c.value) << c.record << " #" << c.number;
  }
}

TEST(RecordFields, AFaultIsFoundInWhateverFieldItIs) {
  const struct {
    std::string record;
    csv_fault fault;
    size_t field;  // the field it is in
  } cases[] = {
      {"a,\"bc", csv_fault::open_quote, 2},
      {"a,\"b\"\"", csv_fault::open_quote, 2},  // a doubled quote closes nothing
      {"\"ab\"c,d", csv_fault::text_after_quote, 1},
      // After the field one would format: the whole record is read.
      {"9,\"Nowak, A\",2026-03-09,\"ok,1.00", csv_fault::open_quote, 4},
      {"1,2,3,\"x\"y", csv_fault::text_after_quote, 4},
      {"a,\"b\"\"\"", csv_fault::none, 0},
      {"5\" disk", csv_fault::none, 0},
  };
  for (const auto& c : cases) {
    record_layout layout;
    split_record(c.record, ',', true, 1, layout);
    EXPECT_EQ(layout.fault, c.fault) << c.record;
    EXPECT_EQ(layout.fault_field, c.field) << c.record;
  }
}

TEST(RecordFields, WrittenFieldsReadBackAsTheyWere) {
  const std::vector<std::string> texts = {"",        "plain",     "   Monday, 9 March 2026", "a;b", "say \"hi\"",
                                          "\"",      "\"\"",      "cr\r",                     "two\nlines",
                                          ",",       " , \" , "};
  for (char delimiter : {',', ';', '\t'}) {
    for (const std::string& text : texts) {
      // Appended, not "literal" + std::string: g++ 12 at -O3 warns falsely there (-Wrestrict, GCC bug 105651).
      std::string record = "x";
      record += delimiter;
      record += csv_field(text, delimiter);
      record += delimiter;
      record += 'y';
      const field_of f = csv_field_of(record, 2, delimiter);
      ASSERT_TRUE(f.found) << record;
      EXPECT_EQ(f.text, text) << record;
      EXPECT_EQ(csv_field_of(record, 3, delimiter).text, "y") << record;
    }
  }
  // Quotes only where needed: a field without the delimiter, a quote or a
  // line break is written as it is.
  EXPECT_EQ(csv_field("09Mar26", ','), "09Mar26");
  EXPECT_EQ(csv_field("Mon, 9 Mar", ';'), "Mon, 9 Mar");
  EXPECT_EQ(csv_field("Mon, 9 Mar", ','), "\"Mon, 9 Mar\"");
}

TEST(RecordFields, PlainFieldsEndAtEveryDelimiterAndStopAtTheLastWanted) {
  record_layout layout;
  split_record("a\t\"b\tc\"\td", '\t', false, 3, layout);
  ASSERT_EQ(layout.fields.size(), 3u);
  EXPECT_EQ(layout.fields[2].begin, 5u);
  EXPECT_EQ(layout.fields[2].end, 7u);  // c"
  split_record("a:b:", ':', false, 9, layout);
  ASSERT_EQ(layout.fields.size(), 3u);
  EXPECT_EQ(layout.fields[2].begin, layout.fields[2].end);
  EXPECT_EQ(layout.fault, csv_fault::none);
}

TEST(RecordFields, TheTailOfARecordIsFollowedPieceByPiece) {
  const struct {
    std::vector<std::string> pieces;  // from the start of a field
    bool open;
    bool faulty;
  } cases[] = {
      {{"\"abc", "def\""}, false, false},
      {{"\"ab", "c,d"}, true, false},
      {{"\"a\"", "\"b\",c"}, false, false},  // a doubled quote across pieces
      {{"\"a\"", "b"}, false, true},
      {{"plain\"", "x,\"open"}, true, false},
  };
  for (const auto& c : cases) {
    fmthost::csv_tail tail(',');
    for (const std::string& piece : c.pieces) tail.feed(piece);
    EXPECT_EQ(tail.open(), c.open) << c.pieces[0];
    EXPECT_EQ(tail.faulty(), c.faulty) << c.pieces[0];
  }
}

}  // namespace
