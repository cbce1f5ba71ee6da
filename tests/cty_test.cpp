// City database: choosing and opening the database, reading records and their flags word,
// and finding a station by identifier, name or WMO number.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"
#include "vek/cty_read.h"
#include "vek/cty_tool.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"

namespace {

const std::string kExamples = std::string(VEK_SOURCE_DIR) + "/examples";

// Four records written as sao.cty before each test, fields in the order name, state, region,
// identifier, flags word, lat, lon, elevation, WMO number and an optional tenth count. Madison and
// Madison2 share the identifier MSN so the first-wins rule can be seen. Nowhere carries the
// four-digit WMO number 4018 and the flags word with both stars. Madison2 has only nine fields, so
// its count stays 0.
const char* const kDatabase =
    "Madison WI US MSN *3 43.14 -89.35 270 72641 1\n"
    "Keflavik -- IS BIKF 2* 63.99 -22.61 52 04018 7\n"
    "Nowhere XX XX NOWH *5* 10 20 9999 4018\n"
    "Madison2 WI US MSN 5 1 2 3 11111\n";

// Each test reads databases from its own directory through "file_path".
class CityTest : public ::testing::Test {
 protected:
  // The database left open by an earlier test is closed before file_path is set again, so the next
  // lookup reopens from this test's directory. sao.cty is the name used when neither the caller
  // nor the city_file resource gives one.
  void SetUp() override {
    RES_reset();
    MESS_reset();
    CTY_close();
    RES_put("file_path", dir.path().c_str());
    vektest::write_file(dir.file("sao.cty"), kDatabase);
  }
  void TearDown() override {
    CTY_close();
    RES_reset();
    MESS_reset();
  }
  // Reads every record of `content` and returns the counts CTY_read gave, the last -1
  // included; `records` receives what was read.
  std::vector<int> read_all(const std::string& content, std::vector<CTY_data>* records) {
    vektest::write_file(dir.file("t.cty"), content);
    std::vector<int> counts;
    // Access 0 opens an existing file for reading; it is the same call
    // OpenChecksAccessAndKeepsOneDatabase shows refusing a missing file.
    int fd = CTY_open(dir.file("t.cty").c_str(), 0, 0);
    EXPECT_GE(fd, 0);
    // One record is reused for every read, so the checks on partial lines prove that CTY_read
    // clears fields rather than leaving the previous record's values.
    CTY_data rec{};
    int n;
    do {
      n = CTY_read(fd, &rec);
      counts.push_back(n);
      if (n > 0 && records) records->push_back(rec);
    } while (n > 0 && counts.size() < 20);
    CTY_close();
    return counts;
  }

  vektest::TempDir dir;
};

// Identifier and name match without regard to case, and a five-digit string matches the WMO
// number. "4018" finds nothing although Nowhere stores 4018, and "04018 " with a trailing blank
// fails too. The state "WI" and the empty string never match. "04018" gives Keflavik because it
// comes before Nowhere in the file.
TEST_F(CityTest, MatchesIdentifierNameAndFiveDigitWmoNumber) {
  struct Row {
    const char* id;
    int found;
    const char* name;
  } rows[] = {
      {"msn", 1, "Madison"},   {"MSN", 1, "Madison"},
      {"Msn", 1, "Madison"},   {"madison2", 1, "Madison2"},
      {"72641", 1, "Madison"}, {"04018", 1, "Keflavik"},
      {"4018", 0, ""},         {"04018 ", 0, ""},
      {"bikf", 1, "Keflavik"}, {"11111", 1, "Madison2"},
      {"WI", 0, ""},           {"", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    CTY_data rec{};
    // A null database name selects the default sao.cty inside file_path.
    ASSERT_EQ(CTY_get(nullptr, row.id, &rec), row.found);
    if (row.found) {
      EXPECT_STREQ(rec.name, row.name);
    }
  }
}

TEST_F(CityTest, FirstOfTwoRecordsWithTheSameIdentifierWins) {
  CTY_data rec{};
  ASSERT_EQ(CTY_get("sao.cty", "MSN", &rec), 1);
  EXPECT_STREQ(rec.name, "Madison");
  EXPECT_STREQ(rec.state, "WI");
  EXPECT_STREQ(rec.region, "US");
  EXPECT_FLOAT_EQ(rec.lat, 43.14f);
  EXPECT_FLOAT_EQ(rec.lon, -89.35f);
  EXPECT_FLOAT_EQ(rec.el, 270);
  EXPECT_EQ(rec.wmo, 72641);
  EXPECT_EQ(rec.num, 1);
}

TEST_F(CityTest, FlagsWordAndElevation) {
  struct Row {
    const char* flags;
    int prior;
    char mos, ua;
  } rows[] = {
      {"5", 5, ' ', ' '},  {"*5*", 5, '*', '*'}, {"*3", 3, '*', ' '},
      {"3*", 3, ' ', '*'}, {"*", 0, '*', ' '},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    std::vector<CTY_data> recs;
    read_all(std::string("N S R ID ") + row.flags + " 1 2 3 4 5\n", &recs);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].prior, row.prior);
    EXPECT_EQ(recs[0].mos, row.mos);
    EXPECT_EQ(recs[0].ua, row.ua);
  }
  std::vector<CTY_data> recs;
  // An elevation of exactly 9999 comes back as the missing value -9999, while 9000 and -20 pass
  // through unchanged.
  read_all("A S R ID 1 1 2 9999 4\nB S R ID 1 1 2 9000 4\nC S R ID 1 1 2 -20 4\n", &recs);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_FLOAT_EQ(recs[0].el, -9999);
  EXPECT_FLOAT_EQ(recs[1].el, 9000);
  EXPECT_FLOAT_EQ(recs[2].el, -20);
}

// Counts are the number of fields read: 10 for a full line, 9 when the count is absent, and 2 for
// "Part WI". Empty and blank-only lines produce no call result at all. A last line without a
// newline still counts 10 before the final -1.
TEST_F(CityTest, ReadCountsFieldsAndEndsWithMinusOne) {
  std::vector<CTY_data> recs;
  auto counts = read_all(
      "Full WI US FULL 3 1 2 3 4 5\n"
      "\n"
      "   \n"
      "NoNum WI US NONU 3 1 2 3 4\n"
      "Part WI\n"
      "Last WI US LAST 3 1 2 3 4 6",  // no final newline
      &recs);
  EXPECT_EQ(counts, (std::vector<int>{10, 9, 2, 10, -1}));
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[1].num, 0);
  // A partial record keeps no field of the record before it.
  EXPECT_STREQ(recs[2].name, "Part");
  EXPECT_STREQ(recs[2].id, "");
  EXPECT_FLOAT_EQ(recs[2].lat, -9999);
  EXPECT_EQ(recs[3].num, 6);

  CTY_data rec{};
  // read_all closed the database, so reading, rewinding and closing again all report -1.
  EXPECT_EQ(CTY_read(0, &rec), -1);  // nothing open
  EXPECT_EQ(CTY_rewind(), -1);
  EXPECT_EQ(CTY_close(), -1);
}

TEST_F(CityTest, PartialRecordsMatchOnlyTheFieldsTheyGive) {
  // Short gives only name, state and region, so it has no identifier or position to match against.
  vektest::write_file(dir.file("p.cty"), "Short WI US\nOther WI US OTHR 1 5 6 7\n");
  CTY_data rec{};
  EXPECT_EQ(CTY_get("p.cty", "", &rec), 0);  // the empty identifier of Short is not read
  EXPECT_EQ(CTY_get("p.cty", "-9999", &rec), 0);
  ASSERT_EQ(CTY_get("p.cty", "short", &rec), 1);
  float lat = 1, lon = 2;
  // The position comes from the lat and lon fields of OTHR; the caller's 1 and 2 are replaced only
  // on a match.
  ASSERT_EQ(CTY_get_loc("p.cty", "OTHR", &lat, &lon), 1);
  EXPECT_FLOAT_EQ(lat, 5);
  EXPECT_FLOAT_EQ(lon, 6);
}

// Names over 20 characters, states over 2, identifiers over 9 and flags words over 4 are skipped
// with a message on standard error. Exactly 20 and 9 characters are accepted. The 600-character
// word after the count is dropped along with the rest of its line.
TEST_F(CityTest, BadLinesAreReadWithoutOverrunningAField) {
  std::string long_line = "Long WI US LONG 1 1 2 3 4 5 " + std::string(600, 'z') + " KLONG\n";
  // sizeof minus one drops the literal's own terminator but keeps the embedded NUL, which ends the
  // identifier at "B".
  const char kBinary[] = "Bin\x01\xfe WI US B\0IN 1 7 8 9 10\n";
  std::vector<CTY_data> recs;
  std::string err;
  std::vector<int> counts;
  {
    vektest::StdRedirect e(2, dir.file("err"));
    counts = read_all(std::string(21, 'N') + " WI US ID21 1 1 2 3 4\n" +  // 21-character name
                          "Name WIS US IDST 1 1 2 3 4\n"                  // 3-character state
                          "Name WI US TENCHARSID 1 1 2 3 4\n"             // 10-character identifier
                          "Name WI US IDFL *12** 1 2 3 4\n"               // 5-character flags word
                          "Twenty_characters_ok WI US NINECHARS *1* 1 2 3 4\n" +
                          long_line +
                          // The rest of the over-long line above must not come back as a record.
                          std::string(kBinary, sizeof kBinary - 1) + "Z Z Z Z",
                      &recs);
    err = vektest::read_file(dir.file("err"));
  }
  // The four records left are the 20-character name, LONG, the binary line and the unterminated "Z
  // Z Z Z".
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_STREQ(recs[0].name, "Twenty_characters_ok");
  EXPECT_STREQ(recs[0].id, "NINECHARS");
  EXPECT_STREQ(recs[1].id, "LONG");
  EXPECT_EQ(recs[1].num, 5);
  EXPECT_STREQ(recs[2].name, "Bin\x01\xfe");
  EXPECT_STREQ(recs[2].id, "B");  // the line ends at its NUL byte for the scan
  EXPECT_STREQ(recs[3].name, "Z");
  EXPECT_EQ(counts.back(), -1);
  // Each skipped line must appear in standard error after the shared message prefix, which
  // identifies which record was dropped.
  for (const char* skipped : {"NNNNNNNNNNNNNNNNNNNNN WI", "WIS", "TENCHARSID", "*12**"}) {
    SCOPED_TRACE(skipped);
    EXPECT_NE(err.find(std::string("CTY_read: Record with an overlong field skipped: ")),
              std::string::npos);
    EXPECT_NE(err.find(skipped), std::string::npos) << err;
  }
}

// The city_file resource wins over the caller's name, and the caller's name wins over the default
// sao.cty. An empty caller name falls back to the default.
TEST_F(CityTest, DatabaseNameFromResourceCallerOrDefault) {
  vektest::write_file(dir.file("caller.cty"), "Caller XX XX MSN 1 1 1 1 1\n");
  vektest::write_file(dir.file("res.cty"), "Resource XX XX MSN 1 2 2 2 2\n");
  CTY_data rec{};
  ASSERT_EQ(CTY_get("caller.cty", "MSN", &rec), 1);
  EXPECT_STREQ(rec.name, "Caller");
  ASSERT_EQ(CTY_get("", "MSN", &rec), 1);
  EXPECT_STREQ(rec.name, "Madison");

  RES_put("city_file", "res.cty");
  ASSERT_EQ(CTY_get("caller.cty", "MSN", &rec), 1);
  EXPECT_STREQ(rec.name, "Resource");

  // An empty value would name standard input; it counts as not set.
  RES_put("city_file", "");
  ASSERT_EQ(CTY_get("caller.cty", "MSN", &rec), 1);
  EXPECT_STREQ(rec.name, "Caller");

  // A full path is used as it is.
  RES_put("city_file", dir.file("res.cty").c_str());
  // file_path now points nowhere, so finding Resource proves an absolute city_file is not joined
  // to it.
  RES_put("file_path", "/nonexistent");
  ASSERT_EQ(CTY_get(nullptr, "MSN", &rec), 1);
  EXPECT_STREQ(rec.name, "Resource");
}

// "none" in either case makes opening return -1 and lookups return 0, prints nothing, and leaves
// the caller's lat and lon untouched.
TEST_F(CityTest, NoneSwitchesTheDatabaseOffSilently) {
  for (const char* none : {"none", "NONE"}) {
    SCOPED_TRACE(none);
    RES_put("city_file", none);
    std::string err;
    float lat = 7, lon = 8;
    {
      vektest::StdRedirect e(2, dir.file("err"));
      int num = -1;
      EXPECT_EQ(CTY_open_file("sao.cty", &num), -1);
      EXPECT_EQ(CTY_get_loc("sao.cty", "MSN", &lat, &lon), 0);
      err = vektest::read_file(dir.file("err"));
    }
    EXPECT_EQ(err, "");
    EXPECT_FLOAT_EQ(lat, 7);
    EXPECT_FLOAT_EQ(lon, 8);
  }
  // The caller's name, when it is the one chosen, switches the database off the same way.
  RES_reset();
  RES_put("file_path", dir.path().c_str());
  auto got = vektest::capture([] {
    int num = -1;
    EXPECT_EQ(CTY_open_file("None", &num), -1);
  });
  EXPECT_EQ(got.err, "");
}

TEST_F(CityTest, MissingDatabaseIsReportedWithItsFullName) {
  std::string err;
  float lat = 7, lon = 8;
  {
    vektest::StdRedirect e(2, dir.file("err"));
    EXPECT_EQ(CTY_get_loc("gone.cty", "MSN", &lat, &lon), 0);
    err = vektest::read_file(dir.file("err"));
  }
  // The message carries the name after joining file_path, not the bare "gone.cty".
  EXPECT_EQ(err, "CTY_open_file: Database file not found: " + dir.file("gone.cty") + "\n");
  EXPECT_FLOAT_EQ(lat, 7);
  EXPECT_FLOAT_EQ(lon, 8);
}

TEST_F(CityTest, SearchIsAnnouncedAtTheMessLevel) {
  std::string out;
  {
    vektest::StdRedirect o(1, dir.file("out"));
    CTY_data rec{};
    CTY_get(nullptr, "msn", &rec);
    // stdout is buffered, so it is flushed before the redirected file is read back.
    fflush(stdout);
    out = vektest::read_file(dir.file("out"));
  }
  EXPECT_EQ(out, "Searching the city database file for: msn ...\n");
}

// The rows fit an estimate of file size divided by 59, rounded down and held at 4000. For example
// 590 / 59 = 10, 58 gives 0, and 59 × 5000 is held at 4000.
TEST_F(CityTest, RecordCountEstimate) {
  struct Row {
    size_t size;
    int estimate;
  } rows[] = {{0, 0}, {58, 0}, {590, 10}, {59 * 4000, 4000}, {59 * 5000, 4000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    vektest::write_sized_file(dir.file("s.cty"), row.size);
    int num = -1;
    int fd = CTY_open_file("s.cty", &num);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(num, row.estimate);
    CTY_close();
  }
}

// Access 2 is refused even on an existing file, and access 0 is refused on a missing one.
TEST_F(CityTest, OpenChecksAccessAndKeepsOneDatabase) {
  EXPECT_EQ(CTY_open(dir.file("sao.cty").c_str(), 2, 0), -1);
  EXPECT_EQ(CTY_open(dir.file("gone.cty").c_str(), 0, 0), -1);

  int fd = CTY_open(dir.file("sao.cty").c_str(), 0, 0);
  ASSERT_GE(fd, 0);
  CTY_data rec{};
  EXPECT_EQ(CTY_read(fd, &rec), 10);
  EXPECT_STREQ(rec.name, "Madison");
  EXPECT_EQ(CTY_read(fd, &rec), 10);
  // Rewinding returns to the first record, so Madison is read again.
  EXPECT_EQ(CTY_rewind(), 0);
  EXPECT_EQ(CTY_read(fd, &rec), 10);
  EXPECT_STREQ(rec.name, "Madison");

  // Opening another database replaces the first.
  vektest::write_file(dir.file("b.cty"), "Other XX XX OTH 1 1 1 1 1\n");
  ASSERT_GE(CTY_open(dir.file("b.cty").c_str(), 0, 0), 0);
  // The read after opening b.cty gets that file's only record, nine fields since it has no count.
  EXPECT_EQ(CTY_read(fd, &rec), 9);
  EXPECT_STREQ(rec.name, "Other");
  EXPECT_EQ(CTY_close(), 0);

  // Write access makes the file (and its directory).
  std::string made = dir.file("new/w.cty");
  // Access 1 creates both the missing directory "new" and the file.
  ASSERT_GE(CTY_open(made.c_str(), 1, 0), 0);
  EXPECT_EQ(CTY_close(), 0);
  EXPECT_TRUE(FILE_exist(made.c_str()));
}

// The shipped example database is searched by WMO number, by a name written with an underscore,
// and by a lower-case identifier.
TEST_F(CityTest, ExampleDatabase) {
  RES_put("file_path", kExamples.c_str());
  CTY_data rec{};
  ASSERT_EQ(CTY_get(nullptr, "04018", &rec), 1);
  EXPECT_STREQ(rec.id, "BIKF");
  EXPECT_EQ(rec.prior, 2);
  EXPECT_EQ(rec.ua, '*');
  EXPECT_EQ(rec.num, 0);
  ASSERT_EQ(CTY_get(nullptr, "oklahoma_city", &rec), 1);
  EXPECT_STREQ(rec.id, "KOKC");
  float lat = 0, lon = 0;
  ASSERT_EQ(CTY_get_loc(nullptr, "kden", &lat, &lon), 1);
  EXPECT_FLOAT_EQ(lat, 39.86f);
  EXPECT_FLOAT_EQ(lon, -104.67f);
}

}  // namespace
