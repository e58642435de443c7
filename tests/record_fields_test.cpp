// The field locator of fmthost's column mode, on the CSV and plain lines
// people have, and the writer's fields read back by the locator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fmthost/record_fields.h"

namespace {

using fmthost::csv_field;
using fmthost::csv_record_is_open;
using fmthost::locate_csv_field;
using fmthost::locate_plain_field;

struct csv_case {
  std::string record;
  size_t number;
  bool found;
  std::string raw;    // the field's bytes in the record
  std::string value;  // its text
};

TEST(RecordFields, CsvFieldsAsRfc4180WritesThem) {
  const csv_case cases[] = {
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
  for (const csv_case& c : cases) {
    const fmthost::located_field f = locate_csv_field(c.record, ',', c.number);
    EXPECT_EQ(f.found, c.found) << c.record << " #" << c.number;
    if (!c.found) continue;
    EXPECT_EQ(c.record.substr(f.begin, f.end - f.begin), c.raw) << c.record << " #" << c.number;
    EXPECT_EQ(f.value, c.value) << c.record << " #" << c.number;
    EXPECT_EQ(f.problem, "");
  }
}

TEST(RecordFields, BrokenCsvRecordsSayWhy) {
  const fmthost::located_field open = locate_csv_field("a,\"bc", ',', 3);
  EXPECT_FALSE(open.found);
  EXPECT_EQ(open.problem, "a quoted field has no closing quote");
  const fmthost::located_field after = locate_csv_field("\"ab\"c,d", ',', 2);
  EXPECT_FALSE(after.found);
  EXPECT_EQ(after.problem, "a quoted field goes on after its closing quote");
  EXPECT_EQ(locate_csv_field("a,b", ',', 5).count, 2u);

  EXPECT_TRUE(csv_record_is_open("a,\"b", ','));
  EXPECT_TRUE(csv_record_is_open("a,\"b\"\"", ','));  // a doubled quote closes nothing
  EXPECT_FALSE(csv_record_is_open("a,\"b\"\"\"", ','));
  EXPECT_FALSE(csv_record_is_open("5\" disk", ','));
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
      const fmthost::located_field f = locate_csv_field(record, delimiter, 2);
      ASSERT_TRUE(f.found) << record;
      EXPECT_EQ(f.value, text) << record;
      EXPECT_EQ(locate_csv_field(record, delimiter, 3).value, "y") << record;
      EXPECT_FALSE(csv_record_is_open(record, delimiter)) << record;
    }
  }
  // Quotes only where needed: a field without the delimiter, a quote or a
  // line break is written as it is.
  EXPECT_EQ(csv_field("09Mar26", ','), "09Mar26");
  EXPECT_EQ(csv_field("Mon, 9 Mar", ';'), "Mon, 9 Mar");
  EXPECT_EQ(csv_field("Mon, 9 Mar", ','), "\"Mon, 9 Mar\"");
}

TEST(RecordFields, PlainFieldsEndAtEveryDelimiter) {
  const fmthost::located_field f = locate_plain_field("a\t\"b\tc\"\td", '\t', 3);
  ASSERT_TRUE(f.found);
  EXPECT_EQ(f.value, "c\"");
  EXPECT_EQ(f.begin, 5u);
  const fmthost::located_field last = locate_plain_field("a:b:", ':', 3);
  ASSERT_TRUE(last.found);
  EXPECT_EQ(last.value, "");
  EXPECT_EQ(last.begin, 4u);
  const fmthost::located_field none = locate_plain_field("a:b", ':', 3);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.count, 2u);
}

}  // namespace
