// The pieces behind the operations words, each on its own: lead lists, durations and the
// presence rule, missing ranges and the exact "need" comparison, the JSON summary, the
// chart byte for byte, and the wait with a writer process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include "chart.h"
#include "json_parser.h"
#include "leads.h"
#include "presence.h"
#include "report.h"
#include "test_util.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/resrc.h"
#include "waiter.h"

namespace {

using vektest::EnvOverride;
using vektest::TempDir;

// ---- Lead lists

TEST(Leads, ExpandsRangesAndPadsToTheFirstNumberAsTyped) {
  // Each row pairs a list with the texts it must yield. The hours are checked below as the integer
  // value of each text, so a padded "000" must still give hour 0.
  struct Row {
    const char* list;
    std::vector<std::string> texts;
  } rows[] = {
      {"000:12:3", {"000", "003", "006", "009", "012"}},
      {"0:12:3", {"0", "3", "6", "9", "12"}},
      {"00:120:60", {"00", "60", "120"}},
      {"0:2:1+6:12:6", {"0", "1", "2", "6", "12"}},
      {"24", {"24"}},
      {"06+3", {"06", "03"}},      // the order as written
      {"0:7:3", {"0", "3", "6"}},  // the last step may fall short of LAST
      {"1:3", {"1", "2", "3"}},    // FIRST:LAST steps by one
      {"999", {"999"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    LeadList leads;
    std::string error;
    // ASSERT inside the loop ends the whole test on the first failed parse, not only this row, and
    // streams the parser's error text as the failure message.
    ASSERT_TRUE(LEADS_parse(row.list, leads, error)) << error;
    EXPECT_EQ(leads.texts, row.texts);
    // The sizes are asserted before indexing so that the loop below never reads past the end of
    // leads.hours when the parser returns fewer hours than texts.
    ASSERT_EQ(leads.hours.size(), row.texts.size());
    for (size_t i = 0; i < row.texts.size(); i++)
      EXPECT_EQ(leads.hours[i], std::stoi(row.texts[i]));
  }
}

// Each entry must fail and leave a non-empty error. The cases are empty input, non-digits, a first
// lead after the last, a zero step, four fields, a stray '+' at either end, a sign, surrounding
// spaces and an empty field. "0:1000:1" is refused here while the single lead "999" is accepted
// above.
TEST(Leads, RefusesWhatCannotBeRead) {
  for (const char* list : {"", "x", "0:x:3", "12:0:3", "0:12:0", "0:12:3:1", "0:12:3+", "+3", "-3",
                           "0:1000:1", " 3", "3 ", "0::3"}) {
    SCOPED_TRACE(list);
    LeadList leads;
    std::string error;
    EXPECT_FALSE(LEADS_parse(list, leads, error));
    EXPECT_FALSE(error.empty());
  }
}

// "0:12:6+24" gives hours 0, 6, 12 and 24 at indices 0 to 3. Each row expects the index whose hour
// equals valid time minus run time, or -1. For example, v-24h gives 24 and index 3, v-3h gives 3
// and no match, v+6h gives a negative lead, and v-6h-60s is not a whole hour.
TEST(Leads, CoveringLeadOfARun) {
  LeadList leads;
  std::string error;
  ASSERT_TRUE(LEADS_parse("0:12:6+24", leads, error));
  // v is 1000 hours expressed in seconds; it serves only as a plain valid time to subtract the run
  // times from.
  const long v = 1000 * 3600;
  struct Row {
    long run;
    int index;
  } rows[] = {{v, 0},
              {v - 6 * 3600, 1},
              {v - 24 * 3600, 3},
              {v - 3 * 3600, -1},
              {v + 6 * 3600, -1},
              {v - 6 * 3600 - 60, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.run);
    EXPECT_EQ(LEADS_covering(leads, row.run, v), row.index);
  }
}

// ---- Durations and the presence rule

TEST(Presence, ReadsDurations) {
  struct Row {
    const char* text;
    long long ms;  // -1: refused
  } rows[] = {{"30", 30000}, {"30s", 30000}, {"2m", 120000}, {"1.5h", 5400000}, {"1d", 86400000},
              {"0", 0},      {"0.25", 250},  {"", -1},       {"s", -1},         {"-3", -1},
              {"3x", -1},    {"3 s", -1},    {"1e3", -1},    {"400d", -1},      {".5", -1}};
  // A bare number is read as seconds, so "0.25" gives 250 ms, and "1.5h" gives 1.5 × 3,600,000 =
  // 5,400,000. Refused forms include exponents, inner spaces, a leading dot and "400d".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    long long ms = -1;
    bool ok = PRESENCE_parse_duration(row.text, ms);
    // ok must be true exactly when the row expects a value. ms is compared only for accepted rows,
    // because a refusal may leave it untouched.
    EXPECT_EQ(ok, row.ms >= 0);
    if (row.ms >= 0) {
      EXPECT_EQ(ms, row.ms);
    }
  }
}

// Sets the access and modification times to secs with zero microseconds. The ASSERT in this void
// helper returns only from the helper, so the calling test carries on after a failure.
void set_mtime(const std::string& path, long secs) {
  timeval times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST(Presence, JudgesSizeAndSettleTime) {
  TempDir dir;
  // All three global states are reset before use so that nothing from earlier tests leaks in.
  // RES_put must come before FILE_set_name, which reads the convention from the directory
  // registered as file_path.
  FILE_reset();
  PRESENCE_reset();
  // The convention's minimum size is 3 bytes.
  RES_reset();
  vektest::write_file(dir.file("name_conv"), "t %Y%m%d%h.t - 3\n");
  RES_put("file_path", dir.path().c_str());
  char type[] = "t";
  FILE_set_name(type);
  ASSERT_EQ(FILE_get_min_size(), 3);
  // The overridden current time and ref are meant to name the same hour. Each row's file gets an
  // mtime age seconds before t, its second count.
  EnvOverride now("vekcurtime", "2024030514");
  Date ref{2024, 3, 5, 0, 0, 14, 0, 0};
  const long t = DATE_num_sec(&ref);
  struct Row {
    const char* name;
    size_t size;
    long age;          // seconds before the reference
    long long settle;  // -1: none
    int found;
    int exists;  // what "ex" says
  } rows[] = {
      {"big old", 4, 3600, -1, 1, 1},
      {"at the minimum", 3, 3600, -1, 0, 1},
      {"new, no settle", 4, 0, -1, 1, 1},
      {"settled", 4, 3600, 1800000, 1, 1},
      {"not settled", 4, 600, 1800000, 0, 0},
      {"just settled", 4, 1800, 1800000, 1, 1},
      {"small and old, settle", 2, 7200, 60000, 0, 0},
  };
  // The rows show that a file of exactly the minimum size is not found, so it must be larger. A
  // file whose age equals the settle time counts as settled: 1800 s against 1,800,000 ms.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PRESENCE_reset();
    PRESENCE_set_settle(row.settle);
    std::string path = dir.file("f");
    vektest::write_sized_file(path, row.size);
    set_mtime(path, t - row.age);
    long long left = 0;
    EXPECT_EQ(PRESENCE_check(path.c_str(), &left), row.found);
    // left is checked only for rows refused for settling rather than for size. For "not settled"
    // it should be 1,800,000 − 600 × 1000 = 1,200,000 ms, with one second of slack for time
    // passing between write and check.
    if (!row.found && row.size > 3) {
      EXPECT_NEAR(left, row.settle - row.age * 1000, 1000);
    }
    EXPECT_EQ(PRESENCE_exists(path.c_str()), row.exists);
  }
  // An absent file counts as not found, and a null pointer for the remaining time is accepted.
  EXPECT_EQ(PRESENCE_check(dir.file("absent").c_str(), nullptr), 0);
  // The global state is cleared again so that later tests do not inherit this name convention or
  // resource path.
  PRESENCE_reset();
  FILE_reset();
  RES_reset();
}

// ---- Ranges, counts and the need threshold

TEST(Report, CompressesAdjacentMissingEntries) {
  struct Row {
    const char* pattern;  // '.' missing
    const char* with_counts;
    const char* plain;
  } rows[] = {
      {"##..#.", "c-d (2), f (1)", "c-d, f"},
      {"......", "a-f (6)", "a-f"},
      {"######", "", ""},
      {".#.#.#", "a (1), c (1), e (1)", "a, c, e"},
      {"", "", ""},
  };
  // Adjacent missing indices join into "first-last", and the counted form appends "(n)". For
  // example, "##..#." gives indices 2 to 3 as "c-d (2)" and index 5 as "f (1)". An empty or fully
  // present pattern gives an empty string.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    std::vector<bool> missing;
    for (const char* p = row.pattern; *p; p++) missing.push_back(*p == '.');
    // The label maps an index to one letter, 0 to 'a', so the ranges can be read straight off the
    // pattern.
    auto label = [](size_t i) { return std::string(1, static_cast<char>('a' + i)); };
    EXPECT_EQ(REPORT_ranges(missing, label, true), row.with_counts);
    EXPECT_EQ(REPORT_ranges(missing, label, false), row.plain);
  }
}

// The threshold is compared exactly, not by its printed rounding. 2 of 3 is 66.666..., which is
// below "66.7" but not below "66.666666666". A total of zero is never below, as the "50" row
// shows.
TEST(Report, ComparesTheNeedExactly) {
  struct Row {
    const char* need;
    long found, total;
    bool below;
  } rows[] = {
      {"88", 22, 25, false},         {"88.0", 22, 25, false},      {"88.01", 22, 25, true},
      {"66.7", 2, 3, true},  // 66.666... is below 66.7 though it prints as 66.7
      {"66.666666666", 2, 3, false}, {"100", 24, 25, true},        {"100", 25, 25, false},
      {"0", 0, 25, false},           {"0.000000001", 0, 25, true}, {"50", 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.need);
    Need need;
    ASSERT_TRUE(REPORT_parse_need(row.need, need));
    EXPECT_EQ(REPORT_below(row.found, row.total, need), row.below);
  }
  // The refused texts include values over 100, a negative, a dot with no digit on one side, ten
  // decimal places (nine are accepted above) and a percent sign.
  for (const char* bad : {"", "x", "100.1", "101", "-1", "5.", ".5", "1.1234567890", "5%"}) {
    SCOPED_TRACE(bad);
    Need need;
    EXPECT_FALSE(REPORT_parse_need(bad, need));
  }
}

// A 3-hourly series from 2026-12-07 00 UTC; '.' marks a missing file.
Tally series(const char* pattern, long step = 3 * 3600, long start = 1796601600) {
  // Each file becomes one row at start + i·step holding one cell, present unless its character is
  // '.'. The cells of a row are added after that row, which runs() relies on for five cells a row.
  Tally t;
  for (size_t i = 0; pattern[i]; i++) {
    REPORT_add_row(t, start + static_cast<long>(i) * step, nullptr);
    REPORT_add_cell(t, pattern[i] != '.');
  }
  return t;
}

// Runs of leads 000:12:3, one pattern a run, 12 hours apart from 2026-12-07 00 UTC.
Tally runs(std::vector<const char*> patterns) {
  // Setting t.leads makes the rows runs with one column per lead, and each pattern character fills
  // the next lead of the current run.
  Tally t;
  t.leads = {"000", "003", "006", "009", "012"};
  long run = 1796601600;
  for (const char* p : patterns) {
    REPORT_add_row(t, run, nullptr);
    for (size_t i = 0; p[i]; i++) REPORT_add_cell(t, p[i] != '.');
    run += 12 * 3600;
  }
  return t;
}

TEST(Report, SummaryLinesOfASeriesAndOfRuns) {
  // "##..#####.##" has 12 entries with 3 missing, so 9 found and 75.0%. Indices 2 and 3 fall 6 and
  // 9 hours in, and index 9 falls 27 hours in, on the next day at 03. With the 1800-second step,
  // the stamps also carry minutes.
  EXPECT_EQ(REPORT_text(series("##..#####.##")),
            "vekfile: 9 of 12 files found (75.0%)\n"
            "missing: 2026120706-2026120709 (2), 2026120803 (1)\n");
  EXPECT_EQ(REPORT_text(series("####")), "vekfile: 4 of 4 files found (100.0%)\n");
  EXPECT_EQ(REPORT_text(series("#.", 1800)),
            "vekfile: 1 of 2 files found (50.0%)\nmissing: 202612070030 (1)\n");
  // The total counts every cell over all runs, here 7 of 10. Each run then gets its own line, and
  // its missing leads are shown as a range with an "f" prefix.
  EXPECT_EQ(REPORT_text(runs({"#####", "##..."})),
            "vekfile: 7 of 10 files found (70.0%)\n"
            "run 2026120700: 5 of 5 leads\n"
            "run 2026120712: 2 of 5 leads, missing f006-f012\n");
  Tally named;
  // A row time of -1 with a name makes the name serve as the label in the missing list.
  REPORT_add_row(named, -1, "a.dat");
  REPORT_add_cell(named, false);
  EXPECT_EQ(REPORT_text(named), "vekfile: 0 of 1 files found (0.0%)\nmissing: a.dat (1)\n");
}

#if VEK_HAVE_JSON_PARSER
TEST(Report, JsonSummaryParses) {
  Need need;
  ASSERT_TRUE(REPORT_parse_need("80.5", need));
  // Three of five files found gives a percent of 60, which is below the need of 80.5, so met is
  // false. The missing ranges become objects with first, last and count.
  nlohmann::json s = nlohmann::json::parse(REPORT_json(series("##..#"), &need));
  EXPECT_EQ(s["found"], 3);
  EXPECT_EQ(s["total"], 5);
  EXPECT_DOUBLE_EQ(s["percent"].get<double>(), 60.0);
  EXPECT_DOUBLE_EQ(s["need"].get<double>(), 80.5);
  EXPECT_EQ(s["met"], false);
  EXPECT_EQ(s["missing"],
            nlohmann::json::parse(R"([{"first":"2026120706","last":"2026120709","count":2}])"));

  // Passing nullptr for the need leaves the "need" key out altogether, and runs report their
  // missing leads per run.
  nlohmann::json r = nlohmann::json::parse(REPORT_json(runs({"#.#.#"}), nullptr));
  EXPECT_FALSE(r.contains("need"));
  EXPECT_EQ(r["runs"], nlohmann::json::parse(
                           R"([{"run":"2026120700","found":3,"total":5,"missing":[
                               {"first":"003","last":"003","count":1},
                               {"first":"009","last":"009","count":1}]}])"));
}
#else
// Without a JSON parser the test is skipped rather than failed, and the skip message comes from
// VEK_JSON_PARSER_MISSING.
TEST(Report, JsonSummaryParses) { GTEST_SKIP() << VEK_JSON_PARSER_MISSING; }
#endif

// ---- The chart

TEST(Chart, HourlyWeekInAscii) {
  // 2026-12-01 00 UTC to 2026-12-07 21 UTC; 2026-12-03 06 to 08 missing.
  std::string pattern(166, '#');
  // Index 48 + h is hour h of the third day, so hours 6 to 8 of that day are missing.
  for (int h = 6; h <= 8; h++) pattern[48 + h] = '.';
  // 166 hourly cells fill six days of 24 and leave 22 for the last day, so the last row stops
  // after hour 21. Each hour takes one character under labels set every three hours.
  EXPECT_EQ(CHART_render(series(pattern.c_str(), 3600, 1796083200), false),
            "chart: # present, . missing; one row per day\n"
            "         00 03 06 09 12 15 18 21\n"
            "20261201 ########################\n"
            "20261202 ########################\n"
            "20261203 ######...###############\n"
            "20261204 ########################\n"
            "20261205 ########################\n"
            "20261206 ########################\n"
            "20261207 ######################\n");
}

// Each 3-hourly cell is two characters wide plus a space. A start at 06 leaves the 00 and 03 slots
// blank, which is six spaces. The ten cells split into six on the first day and four on the next.
// With utf8 true, a full block and a middle dot are drawn instead of '#' and '.'.
TEST(Chart, ThreeHourlyStartingLateInUtf8) {
  // Starts at 06 UTC: the first row is blank before it.
  EXPECT_EQ(CHART_render(series("#.####.###", 3 * 3600, 1796601600 + 6 * 3600), true),
            "chart: \u2588 present, \u00b7 missing; one row per day\n"
            "         00 03 06 09 12 15 18 21\n"
            "20261207       \u2588\u2588 \u00b7\u00b7 \u2588\u2588 \u2588\u2588 \u2588\u2588 "
            "\u2588\u2588\n"
            "20261208 \u00b7\u00b7 \u2588\u2588 \u2588\u2588 \u2588\u2588\n");
}

// In run mode each lead column is drawn as wide as its lead text, three characters here, and the
// rows are labelled by run.
TEST(Chart, RunsByLeads) {
  EXPECT_EQ(CHART_render(runs({"#####", "##..."}), false),
            "chart: # present, . missing; one row per run\n"
            "           000 003 006 009 012\n"
            "2026120700 ### ### ### ### ###\n"
            "2026120712 ### ### ... ... ...\n");
}

// 150 ten-minute cells give 144 on the first day and 6 on the second, with index 145 being the
// second day's second cell. 48 columns make one eight-hour block. The later blocks still print the
// second day's label, with nothing after it.
TEST(Chart, FoldsWhatIsWiderThanTheTerminal) {
  // Ten-minute data: 144 intervals a day, drawn as three blocks of eight hours.
  std::string pattern(150, '#');
  pattern[0] = '.';
  pattern[145] = '.';
  std::string chart = CHART_render(series(pattern.c_str(), 600), false);
  std::string row = std::string(48, '#');
  std::string hours = "00    01    02    03    04    05    06    07";
  EXPECT_EQ(chart,
            "chart: # present, . missing; one row per day, folded into 3 blocks of 48 columns\n"
            "         " +
                hours +
                "\n"
                "20261207 ." +
                row.substr(1) +
                "\n"
                "20261208 #.####\n"
                "\n"
                "         08    09    10    11    12    13    14    15\n"
                "20261207 " +
                row +
                "\n"
                "20261208\n"
                "\n"
                "         16    17    18    19    20    21    22    23\n"
                "20261207 " +
                row +
                "\n"
                "20261208\n");
  // Every line of the folded chart must fit within CHART_WIDTH, including the headers and the
  // blank separator lines.
  std::istringstream lines(chart);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), CHART_WIDTH);
}

// A daily step yields the walk-order layout: no hour header, and each row labelled by its first
// stamp.
TEST(Chart, DailySeriesInWalkOrder) {
  EXPECT_EQ(CHART_render(series("##.#", 86400), false),
            "chart: # present, . missing; one row per 60 files in walk order\n"
            "\n"
            "2026120700 ##.#\n");
}

// The rows show the order of lookup. A non-empty LC_ALL decides, an empty LC_ALL falls through to
// LC_CTYPE, and LANG comes last. "UTF-8" and "utf8" both count, while "C", "POSIX", ISO charsets
// and an unset environment do not.
TEST(Chart, Utf8FromTheLocaleEnvironment) {
  struct Row {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } rows[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},  {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, "C", false},           {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "en_US.UTF-8", false},     {"", "de_DE.UTF-8", "C", true},
      {nullptr, "POSIX", "en_US.UTF-8", false}, {"en_GB.ISO-8859-1", nullptr, nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lc_all ? row.lc_all : "-") + " " +
                 (row.lc_ctype ? row.lc_ctype : "-") + " " + (row.lang ? row.lang : "-"));
    // opt turns nullptr into nullopt so that EnvOverride removes the variable instead of setting
    // it to an empty string, which would be a different case.
    auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    EnvOverride a("LC_ALL", opt(row.lc_all)), c("LC_CTYPE", opt(row.lc_ctype)),
        l("LANG", opt(row.lang));
    EXPECT_EQ(CHART_utf8_locale(), row.utf8);
  }
}

// ---- The wait

TEST(Wait, NoticesFilesLongBeforeThePoll) {
  struct Row {
    const char* name;
    const char* target;  // relative to the temporary directory
    bool no_inotify;
    long long poll_ms;
  } rows[] = {
      {"inotify", "a.dat", false, WAIT_DEFAULT_POLL_MS},
      {"directories made during the wait", "x/y/z/a.dat", false, WAIT_DEFAULT_POLL_MS},
      {"polls only", "a.dat", true, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PRESENCE_reset();
    FILE_reset();
    // Setting VEK_WAIT_NO_INOTIFY to "1" forces the polling path, and leaving it unset leaves
    // inotify available. The override is restored at the end of each iteration.
    EnvOverride poll_only("VEK_WAIT_NO_INOTIFY",
                          row.no_inotify ? "1" : std::optional<std::string>());
    TempDir dir;
    vektest::write_file(dir.file("here.dat"), "data\n");
    std::vector<std::string> files = {dir.file("here.dat"), dir.file(row.target)};
    // The writer creates the target only after a delay, while WAIT_files is already waiting. The
    // nested row also needs x/y/z to appear during the wait.
    vektest::DelayedWriter writer(dir.file(row.target), 200, "data\n");
    WaitOptions options;
    options.timeout_ms = 20000;
    options.poll_ms = row.poll_ms;
    // missing starts at 99 so that the later check for 0 shows WAIT_files actually wrote it.
    size_t missing = 99;
    int sig = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_files(files, options, missing, sig), WAIT_DONE);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(missing, 0u);
    // The ten-second bound is half the timeout, so passing shows the wait ended because the file
    // appeared, not because the time ran out.
    EXPECT_LT(took, std::chrono::seconds(10));
  }
}

TEST(Wait, TimesOutOrStopsAtTheFirstFile) {
  TempDir dir;
  PRESENCE_reset();
  FILE_reset();
  vektest::write_file(dir.file("here.dat"), "data\n");
  std::vector<std::string> files = {dir.file("here.dat"), dir.file("never.dat"),
                                    dir.file("no/such/dir/never.dat")};
  WaitOptions options;
  options.timeout_ms = 300;
  size_t missing = 0;
  int sig = 0;
  // Of the three files only here.dat exists, so the wait times out with 2 missing. One of them
  // lies under directories that never appear.
  EXPECT_EQ(WAIT_files(files, options, missing, sig), WAIT_TIMED_OUT);
  EXPECT_EQ(missing, 2u);
  options.need_all = false;
  // With need_all false the file already present is enough, so the same list completes at once.
  EXPECT_EQ(WAIT_files(files, options, missing, sig), WAIT_DONE);
  options.timeout_ms = 0;
  options.need_all = true;
  // A zero timeout with need_all set times out instead of waiting, because two files are still
  // missing.
  EXPECT_EQ(WAIT_files(files, options, missing, sig), WAIT_TIMED_OUT);
}

TEST(Wait, ProgressLineIsRedrawnInPlaceAndCleared) {
  TempDir dir;
  PRESENCE_reset();
  std::vector<std::string> files = {dir.file("never.dat")};
  WaitOptions options;
  options.timeout_ms = 1500;
  options.progress = true;
  size_t missing = 0;
  int sig = 0;
  WaitResult result = WAIT_TIMED_OUT;
  vektest::Captured got =
      vektest::capture([&] { result = WAIT_files(files, options, missing, sig); });
  EXPECT_EQ(result, WAIT_TIMED_OUT);
  // Progress goes only to stderr; stdout must stay empty so that output meant for other programs
  // is not mixed with it.
  EXPECT_EQ(got.out, "");
  // Drawn at the start and once a second, each time from the start of the line, and wiped
  // at the end so that nothing is left half-written.
  const std::string first = "\rwaiting for 1 of 1 file, 0:02 left\033[K";
  // 1500 ms left is shown rounded up as 0:02, and a later redraw shows 0:01. Each draw begins with
  // a carriage return and ends by erasing the rest of the line.
  EXPECT_EQ(got.err.substr(0, first.size()), first);
  EXPECT_NE(got.err.find("\rwaiting for 1 of 1 file, 0:01 left\033[K"), std::string::npos);
  // The final four bytes clear the line, and with no newline anywhere the terminal is left where
  // it was.
  EXPECT_EQ(got.err.substr(got.err.size() - 4), "\r\033[K");
  EXPECT_EQ(got.err.find('\n'), std::string::npos);
}

TEST(Wait, ProgressText) {
  // 750,000 ms is 750 s, shown as 12:30. 3,723,000 ms gains an hour field as 1:02:03. A single
  // millisecond rounds up to 0:01, and a total of one takes the singular "file".
  EXPECT_EQ(WAIT_progress_text(3, 5, 750000), "waiting for 3 of 5 files, 12:30 left");
  EXPECT_EQ(WAIT_progress_text(1, 1, 3723000), "waiting for 1 of 1 file, 1:02:03 left");
  EXPECT_EQ(WAIT_progress_text(2, 4, 1), "waiting for 2 of 4 files, 0:01 left");
}

}  // namespace
