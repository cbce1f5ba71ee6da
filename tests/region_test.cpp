// Domain decoding: projection words, the field layouts and their defaults, built-in regions,
// region files and the region menu, stations as centres, and the station priority.
#include "vek/region.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/resrc.h"

namespace {

constexpr float kMiss = -9999.0f;
constexpr int kMissI = -9999;
const std::string kExamples = std::string(VEK_SOURCE_DIR) + "/examples";

// Every test starts with empty resources, no keys, flags unset, the built-in menu, and
// "file_path" pointing into its own empty directory, so no region file or city database
// outside the test is read.
class DomainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    RES_put("file_path", dir.path().c_str());
  }
  void TearDown() override { reset_all(); }
  static void reset_all() {
    RES_reset();
    FILE_reset();
    DOM_reset();
    MESS_reset();
    FLAG_reset(-9999);
  }
  int decode(const char* text) { return DOM_decode(text, &dom); }

  vektest::TempDir dir;
  Domain dom{};
};

TEST(DomainProjection, WordsMatchByPrefixInTableOrder) {
  struct Row {
    const char* word;
    int code;
  } rows[] = {
      {"ll", 2},        {"LatLon", 2},     {"polar", 1},    {"ps", 1},       {"PS:60:-105", 1},
      {"satellite", 9}, {"lambert", 4},    {"lc", 4},       {"la", 8},       {"l", -1},
      {"gnomonic", 6},  {"ortho", 5},      {"mollw", 7},    {"merc", 3},     {"pixel", 99},
      {"xy", 20},       {"xlogp", 22},     {"xlogy", 22},   {"xlog", -1},    {"cat", 24},
      {"skewt", 40},    {"ema", 42},       {"teph", 43},    {"rteph", 44},   {"thermo", 40},
      {"stuve", 41},    {"hodograph", 23}, {"vert", 22},    {"xp", 25},      {"xpx", -1},
      {"zoom", 50},     {"size", 51},      {"miss", -9999}, {"MISS", -9999}, {"missing", -1},
      {"40", -1},       {"", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(DOM_proj_str(row.word), row.code);
  }
  EXPECT_EQ(DOM_proj_str(nullptr), -1);
}

TEST_F(DomainTest, LayoutsAreTriedInOrderAndFillTheirDefaults) {
  struct Row {
    const char* text;
    int proj;
    float plat, plon, clat, clon;
    int nx, ny;
    float dx, dy;
    int prior;
  } rows[] = {
      {"40,-90", 1, kMiss, kMiss, 40, -90, 25, 17, 1.2f, 1.2f, 3},
      {"ps:60:-105,40,-90,30,20,1.5,1.5", 1, 60, -105, 40, -90, 30, 20, 1.5f, 1.5f, 2},
      {"ps:-105,40,-90,30,20,1.5,1.5", 1, kMiss, -105, 40, -90, 30, 20, 1.5f, 1.5f, 2},
      {"lc,-95,40,-90,30,20,1.5,2", 4, kMiss, -95, 40, -90, 30, 20, 1.5f, 2, 2},
      {"lc,-95,40,-90,1.5,2", 4, kMiss, -95, 40, -90, 25, 17, 1.5f, 2, 2},
      // Six numbers after a projection fit proj,plon,clat,clon,dx,dy, which comes first.
      {"lc,40,-90,30,20,1.5", 4, kMiss, 40, -90, 30, 25, 17, 20, 1.5f, 3},
      {"30,-100,50,40,1.5,2", 1, kMiss, kMiss, 30, -100, 50, 40, 1.5f, 2, 1},
      {"lc,40,-90,1.5,2", 4, kMiss, kMiss, 40, -90, 25, 17, 1.5f, 2, 2},
      {"40,-90,30,20,0.5", 1, kMiss, kMiss, 40, -90, 30, 20, 0.5f, 0.5f, 4},
      {"lc,40,-90,2", 4, kMiss, kMiss, 40, -90, 25, 17, 2, 2, 2},
      {"40,-90,30,20", 1, kMiss, kMiss, 40, -90, 30, 20, 1.2f, 1.2f, 3},
      {"40,-90,0.25", 1, kMiss, kMiss, 40, -90, 25, 17, 0.25f, 0.25f, 5},
      {"size,640,480", 51, kMiss, kMiss, kMiss, kMiss, 640, 480, kMiss, kMiss, 6},
      {"zoom,40,-90", 50, kMiss, kMiss, 40, -90, 25, 17, 1, 1, 3},
      {"merc,10,20", 3, kMiss, kMiss, 10, 20, 25, 17, 1.2f, 1.2f, 3},
      {"none", 1, kMiss, kMiss, kMiss, kMiss, 25, 17, 1.2f, 1.2f, 3},
      // An unknown projection word is no projection: the words are read as a centre.
      {"40,-90,30,20,1.5,1.5", 1, kMiss, kMiss, 40, -90, 30, 20, 1.5f, 1.5f, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    FLAG_set(5, -9999);
    ASSERT_EQ(decode(row.text), 1);
    EXPECT_EQ(dom.proj, row.proj);
    EXPECT_FLOAT_EQ(dom.plat, row.plat);
    EXPECT_FLOAT_EQ(dom.plon, row.plon);
    EXPECT_FLOAT_EQ(dom.clat, row.clat);
    EXPECT_FLOAT_EQ(dom.clon, row.clon);
    EXPECT_EQ(dom.nx, row.nx);
    EXPECT_EQ(dom.ny, row.ny);
    EXPECT_FLOAT_EQ(dom.dx, row.dx);
    EXPECT_FLOAT_EQ(dom.dy, row.dy);
    EXPECT_EQ(dom.ellipse, 0);
    EXPECT_EQ(DOM_get_prior(), row.prior);
    EXPECT_EQ(FLAG_get(5), 1);
    EXPECT_EQ(std::string(FILE_get_key('r')), std::string(row.text).substr(0, 29));
  }
}

TEST_F(DomainTest, SetParamsGivesTheCodeOfTheFieldThatFailed) {
  struct Row {
    const char* name;
    std::vector<std::string> words;
    std::array<int, 8> codes;
    int result;
    int proj;
    float clat;
  } rows[] = {
      {"fits", {"40", "-90"}, {5, 6}, 0, kMissI, 40},
      {"second word is no number", {"40", "x"}, {5, 6}, 6, kMissI, 40},
      {"too few words", {"40"}, {5, 6}, -1, kMissI, kMiss},
      {"too many words", {"40", "-90", "3"}, {5, 6}, -1, kMissI, kMiss},
      {"unknown projection", {"bogus", "40", "-90"}, {1, 5, 6}, 1, 1, kMiss},
      {"nx is read with %d", {"10", "20", "3.5", "4"}, {5, 6, 7, 8}, 0, kMissI, 10},
      {"nx no number", {"10", "20", "x", "4"}, {5, 6, 7, 8}, 7, kMissI, 10},
      {"none leaves the domain empty", {"none", "x"}, {5, 6}, 0, kMissI, kMiss},
      {"MISS leaves the domain empty", {"MISS", "x"}, {5, 6}, 0, kMissI, kMiss},
      {"station word in the region position", {"id:x"}, {11}, 11, kMissI, kMiss},
      {"station code needs id:", {"KMSN"}, {4}, 4, kMissI, kMiss},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char*> argv;
    for (const std::string& w : row.words) argv.push_back(const_cast<char*>(w.c_str()));
    const auto& c = row.codes;
    DOM_init(&dom);
    EXPECT_EQ(DOM_set_params(static_cast<int>(argv.size()), argv.data(), &dom, c[0], c[1], c[2],
                             c[3], c[4], c[5], c[6], c[7]),
              row.result);
    EXPECT_EQ(dom.proj, row.proj);
    EXPECT_FLOAT_EQ(dom.clat, row.clat);
  }
}

TEST_F(DomainTest, ProjectionWordCarriesEllipseAndParameters) {
  ASSERT_EQ(decode("ps:e:60:-105:1:2:3:4:5,40,-90"), 1);
  EXPECT_EQ(dom.proj, 1);
  EXPECT_EQ(dom.ellipse, 1);
  EXPECT_FLOAT_EQ(dom.plat, 60);
  EXPECT_FLOAT_EQ(dom.plon, -105);
  EXPECT_FLOAT_EQ(dom.param[0], 1);
  EXPECT_FLOAT_EQ(dom.param[3], 4);
  EXPECT_FLOAT_EQ(dom.param[4], kMiss);  // only four parameters are taken

  // An empty part leaves its field missing; "E" is not the ellipse mark.
  ASSERT_EQ(decode("lc::-100,40,-90"), 1);
  EXPECT_FLOAT_EQ(dom.plat, kMiss);
  EXPECT_FLOAT_EQ(dom.plon, -100);
  ASSERT_EQ(decode("lc:E:30:-100,40,-90"), 1);
  EXPECT_EQ(dom.ellipse, 0);
  EXPECT_FLOAT_EQ(dom.plat, kMiss);
  EXPECT_FLOAT_EQ(dom.plon, 30);
}

TEST_F(DomainTest, MissingTextLeavesEverythingMissing) {
  for (const char* text : {"miss", "MISS", ""}) {
    SCOPED_TRACE(text);
    dom.proj = 7;
    dom.ellipse = 1;
    EXPECT_EQ(decode(text), -9999);
    EXPECT_EQ(dom.proj, -9999);
    EXPECT_EQ(dom.nx, -9999);
    EXPECT_FLOAT_EQ(dom.clat, kMiss);
    EXPECT_FLOAT_EQ(dom.param[4], kMiss);
    EXPECT_EQ(dom.ellipse, 0);
    EXPECT_EQ(FLAG_get(5), -9999);  // nothing was decoded
  }
  EXPECT_EQ(decode(nullptr), -9999);
}

TEST_F(DomainTest, BuiltInRegionWhenNoRegionFileHasIt) {
  ASSERT_EQ(decode("us"), 2);
  EXPECT_EQ(dom.proj, 1);
  EXPECT_FLOAT_EQ(dom.clat, 39);
  EXPECT_FLOAT_EQ(dom.clon, -97);
  EXPECT_FLOAT_EQ(dom.plon, -97);
  EXPECT_EQ(dom.nx, 25);
  EXPECT_EQ(dom.ny, 17);
  EXPECT_FLOAT_EQ(dom.dx, 2.3f);
  EXPECT_FLOAT_EQ(dom.dy, 2.3f);
  EXPECT_EQ(DOM_get_prior(), 2);  // 16 x 2.3 = 36.8
  EXPECT_EQ(FLAG_get(5), 2);
  EXPECT_STREQ(FILE_get_key('r'), "us");
}

TEST_F(DomainTest, BuiltInRegionTable) {
  struct Row {
    const char* name;
    float clat, clon, step;
    int prior;
  } rows[] = {
      {"US", 39, -97, 2.3f, 2}, {"ne", 42, -76, 0.9f, 3}, {"at", 37, -82, 0.9f, 3},
      {"se", 31, -88, 1.1f, 3}, {"Mw", 43, -93, 1.1f, 3}, {"sp", 32.5f, -100, 1.2f, 3},
      {"nw", 44, -112, 1, 3},   {"sw", 37, -112, 1, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DOM_init(&dom);
    FLAG_set(5, -9999);
    ASSERT_EQ(DOM_get_def_region(row.name, &dom), 1);
    EXPECT_EQ(dom.proj, 1);
    EXPECT_FLOAT_EQ(dom.clat, row.clat);
    EXPECT_FLOAT_EQ(dom.clon, row.clon);
    EXPECT_FLOAT_EQ(dom.plon, row.clon);
    EXPECT_FLOAT_EQ(dom.dx, row.step);
    EXPECT_FLOAT_EQ(dom.dy, row.step);
    EXPECT_EQ(dom.nx, 25);
    EXPECT_EQ(dom.ny, 17);
    EXPECT_EQ(DOM_get_prior(), row.prior);
    EXPECT_EQ(FLAG_get(5), 1);
  }
  FLAG_set(5, -9999);
  EXPECT_EQ(DOM_get_def_region("usa", &dom), 0);
  EXPECT_EQ(FLAG_get(5), -9999);
}

TEST_F(DomainTest, VariableRegionAsksForTheCentre) {
  vektest::write_file(dir.file("answers"), "abc\n43.1\n-89.4deg\n");
  std::string out;
  {
    vektest::StdRedirect in(0, dir.file("answers"));
    vektest::StdRedirect screen(1, dir.file("out"));
    ASSERT_EQ(decode("var"), 2);
    fflush(stdout);
    out = vektest::read_file(dir.file("out"));
  }
  EXPECT_FLOAT_EQ(dom.clat, 43.1f);
  EXPECT_FLOAT_EQ(dom.clon, -89.4f);
  EXPECT_FLOAT_EQ(dom.plon, -89.4f);
  EXPECT_FLOAT_EQ(dom.dx, 1.2f);
  EXPECT_EQ(dom.nx, 25);
  // A reply that is no number is asked again.
  EXPECT_EQ(out,
            "Enter the central latitude: Enter the central latitude: "
            "Enter the central longitude: ");
}

TEST_F(DomainTest, UnknownSingleWordIsARegionWithoutProjection) {
  ASSERT_EQ(decode("xyzzy"), 2);
  EXPECT_EQ(dom.proj, -1);
  EXPECT_EQ(FLAG_get(5), 2);
  EXPECT_STREQ(FILE_get_key('r'), "xyzzy");
}

TEST_F(DomainTest, InvalidTextWarnsAndReturnsMinusOne) {
  for (const char* text : {"a,b", "40,-90,x", "id:NOSUCH", "lc,40,-90,2,2,2,2,2,2,2"}) {
    SCOPED_TRACE(text);
    std::string err;
    {
      vektest::StdRedirect e(2, dir.file("err"));
      EXPECT_EQ(decode(text), -1);
      err = vektest::read_file(dir.file("err"));
    }
    EXPECT_NE(err.find("DOM_decode: Invalid plot domain\n"), std::string::npos) << err;
    EXPECT_EQ(FLAG_get(5), -1);
    EXPECT_STREQ(FILE_get_key('r'), text);
  }
}

TEST_F(DomainTest, DecodingIsTracedAtTheDomainTraceLevel) {
  MESS_set(1, 0x40000000);
  std::string out;
  {
    vektest::StdRedirect screen(1, dir.file("out"));
    decode("40,-90");
    decode("xyzzy");
    fflush(stdout);
    out = vektest::read_file(dir.file("out"));
  }
  EXPECT_EQ(out,
            "******** PARSING DOMAIN: 2 40,-90\n"
            " 0 clat,clon\n"
            "******** PARSING DOMAIN: 1 xyzzy\n"
            " 0 reg:REG\n");
}

TEST_F(DomainTest, StationPriorityAdjustment) {
  struct Row {
    const char* stat_prior;
    int prior;
  } rows[] = {{"+1", 3}, {"-1", 1}, {"5", 5}, {"+x", 2}, {"x", 2}, {"", 2}, {"+3rd", 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stat_prior);
    RES_put("stat_prior", row.stat_prior);
    ASSERT_EQ(decode("us"), 2);
    EXPECT_EQ(DOM_get_prior(), row.prior);
  }
  RES_reset();
  struct Size {
    float size;
    int prior;
  } sizes[] = {{50.1f, 1}, {50, 2},    {25.1f, 2}, {25, 3}, {12.6f, 3}, {12.5f, 4},
               {6.3f, 4},  {6.25f, 5}, {3.1f, 5},  {3, 6},  {-1, 6}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.size);
    DOM_set_base_prior(s.size);
    EXPECT_EQ(DOM_get_prior(), s.prior);
  }
  DOM_reset();
  EXPECT_EQ(DOM_get_prior(), 3);
}

TEST_F(DomainTest, DomainConversionKindsDecodeIntoTheTarget) {
  for (DEF_convert kind : {CV_domain, CV_region}) {
    SCOPED_TRACE(kind);
    DOM_init(&dom);
    EXPECT_EQ(RES_conv_data("lc,40,-90,2", &dom, kind), 1);
    EXPECT_EQ(dom.proj, 4);
    EXPECT_FLOAT_EQ(dom.dx, 2);
    EXPECT_EQ(FLAG_get(5), 1);
  }
}

// ---- Region files

TEST_F(DomainTest, RegionFileEntryWinsOverTheBuiltInRegion) {
  vektest::write_file(dir.file("vek.reg"), "# mine\nus Mine 1 lc,40,-100,3\n");
  ASSERT_EQ(decode("US"), 2);
  EXPECT_EQ(dom.proj, 4);
  EXPECT_FLOAT_EQ(dom.clon, -100);
  EXPECT_FLOAT_EQ(dom.dx, 3);
  EXPECT_EQ(FLAG_get(5), 2);
  EXPECT_STREQ(FILE_get_key('r'), "US");
  EXPECT_EQ(DOM_get_prior(), 2);  // 16 x 3 = 48
}

TEST_F(DomainTest, ExampleRegionsAndStations) {
  RES_put("file_path", kExamples.c_str());
  ASSERT_EQ(decode("gl"), 2);
  EXPECT_FLOAT_EQ(dom.clat, 45);
  EXPECT_FLOAT_EQ(dom.dx, 0.8f);

  ASSERT_EQ(decode("ma"), 2);
  EXPECT_FLOAT_EQ(dom.plat, 60);
  EXPECT_FLOAT_EQ(dom.plon, -77);
  EXPECT_EQ(dom.nx, 30);

  // big names the region conus, which the file holds too.
  ASSERT_EQ(decode("big"), 2);
  EXPECT_EQ(dom.proj, 2);
  EXPECT_EQ(dom.nx, 61);
  EXPECT_EQ(dom.ny, 31);
  EXPECT_STREQ(FILE_get_key('r'), "big");

  // wi is centred on the station KMSN of the example city database.
  ASSERT_EQ(decode("wi"), 2);
  EXPECT_NEAR(dom.clat, 43.14f, 1e-4);
  EXPECT_NEAR(dom.clon, -89.35f, 1e-4);
  EXPECT_EQ(dom.nx, 21);
  EXPECT_FLOAT_EQ(dom.dy, 0.4f);
  EXPECT_EQ(DOM_get_prior(), 4);  // 16 x 0.4 = 6.4

  // Regions not in the file are still built in.
  ASSERT_EQ(decode("sw"), 2);
  EXPECT_FLOAT_EQ(dom.clon, -112);
}

TEST_F(DomainTest, RegionWordsNameAFile) {
  vektest::write_file(dir.file("other.reg"),
                      "# regions\nfirst First 1 30,-80\nsecond Second 0 lc,35,-85,1\n");
  ASSERT_EQ(decode("fi:other.reg"), 2);
  EXPECT_FLOAT_EQ(dom.clat, 30);
  EXPECT_EQ(dom.proj, 1);

  ASSERT_EQ(decode("other.reg:second"), 2);
  EXPECT_EQ(dom.proj, 4);
  EXPECT_FLOAT_EQ(dom.clat, 35);

  // A region the file does not have, or a missing file, gives a region without a domain.
  FLAG_set(5, -9999);
  for (const char* text : {"other.reg:third", "fi:nofile.reg", "nofile.reg:first"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(decode(text), 2);
    EXPECT_EQ(dom.proj, -9999);
    EXPECT_FLOAT_EQ(dom.clat, kMiss);
  }

  // A station word that names no station is no region either.
  {
    vektest::StdRedirect e(2, dir.file("err"));
    EXPECT_EQ(decode("id:first"), -1);
  }

  // A file name and ':' alone loads that file into the menu.
  ASSERT_EQ(decode("other.reg:"), 2);
  const MENU_item* menu = DOM_get_menu();
  EXPECT_STREQ(menu[1].abbr, "first");
  EXPECT_STREQ(menu[1].name, "First");
  EXPECT_STREQ(menu[2].name, "");
}

TEST_F(DomainTest, SearchFileReadsLinesAsRegionRecords) {
  std::string long_comment = "#" + std::string(499, 'x') + "us x 1 40,-90\n";
  std::string text79(79, '1');
  std::string text80(80, '1');
  struct Row {
    const char* name;
    std::string content;
    const char* wanted;
    int found;
    std::string domain;
  } rows[] = {
      {"matches case-blind", "a A 1 1,2\nus US 1 3,4\n", "US", 1, "3,4"},
      {"first region when none is asked", "# c\na A 1 1,2\nus US 1 3,4\n", nullptr, 1, "1,2"},
      {"short line gives its first word", "a A 1 1,2\nshort only\nus US 1 3,4\n", "us", 1, "short"},
      {"empty line ends the search", "a A 1 1,2\n\nus US 1 3,4\n", "us", 0, ""},
      {"absent", "a A 1 1,2\n", "us", 0, ""},
      {"no final newline", "a A 1 1,2\nus US 1 3,4", "us", 1, "3,4"},
      {"binary bytes", std::string("a\xff\x01 A 1 1,2\0zz\nus US 1 3,4\n", 27), "us", 1, "3,4"},
      // The rest of an over-long line is dropped, not read as a line of its own.
      {"over-long line", long_comment + "us US 1 5,6\n", "us", 1, "5,6"},
      {"79-character text", "us US 1 " + text79 + "\n", "us", 1, text79},
      {"80-character text is refused", "us US 1 " + text80 + "\nus US 1 3,4\n", "us", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vektest::write_file(dir.file("t.reg"), row.content);
    char domstr[DOM_TEXT_LEN] = "";
    EXPECT_EQ(DOM_search_file("t.reg", row.wanted, domstr), row.found);
    if (row.found) {
      EXPECT_EQ(std::string(domstr), row.domain);
    }
  }
  char domstr[DOM_TEXT_LEN] = "";
  MESS_set(1, 0x80000000);
  auto got = vektest::capture([&] { EXPECT_EQ(DOM_search_file("nofile.reg", "us", domstr), 0); });
  EXPECT_EQ(got.out, "Unable to open region file: " + dir.file("nofile.reg") + "\n");
}

TEST_F(DomainTest, OverLongDomainTextIsRefusedWithAWarning) {
  vektest::write_file(dir.file("vek.reg"),
                      "wide Wide 1 " + std::string(60, '4') + "," + std::string(60, '5') + "\n");
  std::string err;
  {
    vektest::StdRedirect e(2, dir.file("err"));
    ASSERT_EQ(decode("wide"), 2);  // not in a usable form: neither found nor built in
    err = vektest::read_file(dir.file("err"));
  }
  EXPECT_EQ(dom.proj, -1);
  EXPECT_NE(err.find("DOM_search_file: Domain text of wide longer than 79 characters\n"),
            std::string::npos)
      << err;
}

TEST_F(DomainTest, RegionLoopsAreStoppedAsInvalid) {
  struct Row {
    const char* name;
    const char* content;
    const char* word;
  } rows[] = {
      {"names itself", "loop Loop 1 loop\n", "loop"},
      {"two regions name each other", "a A 1 b\nb B 1 a\n", "a"},
      {"through a named file", "x X 1 t.reg:x\n", "x"},
      // A line with fewer than four fields answers every lookup with its own first word.
      {"short line", "alone\n", "anything"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vektest::write_file(dir.file("vek.reg"), row.content);
    vektest::write_file(dir.file("t.reg"), row.content);
    std::string err;
    {
      vektest::StdRedirect e(2, dir.file("err"));
      EXPECT_EQ(decode(row.word), -1);
      err = vektest::read_file(dir.file("err"));
    }
    EXPECT_EQ(err, "DOM_decode: Invalid plot domain\n");
    EXPECT_EQ(FLAG_get(5), -1);
    EXPECT_STREQ(FILE_get_key('r'), row.word);
  }
  // The next decoding starts afresh.
  vektest::write_file(dir.file("vek.reg"), "a A 1 b\nb B 1 40,-90\n");
  EXPECT_EQ(decode("a"), 2);
  EXPECT_FLOAT_EQ(dom.clat, 40);
}

TEST_F(DomainTest, RegionChainsWithinTheBoundAreDecoded) {
  vektest::write_file(dir.file("vek.reg"),
                      "r1 R 1 r2\nr2 R 1 r3\nr3 R 1 r4\nr4 R 1 r5\nr5 R 1 ne\n");
  ASSERT_EQ(decode("r1"), 2);
  EXPECT_FLOAT_EQ(dom.clat, 42);
  EXPECT_FLOAT_EQ(dom.dx, 0.9f);
}

// ---- Region menu

TEST_F(DomainTest, BuiltInMenu) {
  const MENU_item* menu = DOM_get_menu();
  EXPECT_STREQ(menu[0].name, "Return to previous menu");
  EXPECT_STREQ(menu[0].abbr, "back");
  EXPECT_STREQ(menu[1].name, "Contiguous US");
  EXPECT_STREQ(menu[1].abbr, "us");
  EXPECT_STREQ(menu[6].name, "Southern Plains");
  EXPECT_STREQ(menu[9].abbr, "var");
  EXPECT_EQ(menu[9].index, 1);
  EXPECT_EQ(menu[9].disp[0], 1);
  EXPECT_STREQ(menu[10].name, "");
}

TEST_F(DomainTest, MenuReadFromTheExampleRegionFile) {
  ASSERT_EQ(DOM_read_menu((kExamples + "/vek.reg").c_str()), 1);
  const MENU_item* menu = DOM_get_menu();
  const char* abbrs[] = {"gl", "fr", "ma", "wi", "big"};
  const char* names[] = {"Great Lakes", "Front Range", "Mid Atlantic", "Wisconsin",
                         "Continental US"};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(menu[i].abbr, abbrs[i - 1]);
    EXPECT_STREQ(menu[i].name, names[i - 1]);
    EXPECT_EQ(menu[i].index, i);
    EXPECT_EQ(menu[i].disp[0], 1);
  }
  EXPECT_STREQ(menu[6].name, "");  // conus is not shown: the table ends after big
  EXPECT_STREQ(menu[7].name, "");  // the built-in entries were cleared
  EXPECT_STREQ(menu[0].abbr, "back");
}

TEST_F(DomainTest, MenuFieldsAreBounded) {
  std::string content = "toolong Too_long 1 1,2\n";
  content += "ok " + std::string(30, 'D') + " 2 1,2\n";
  content += "nofl Missing_flag\n";
  for (int i = 0; i < 25; ++i)
    content += "r" + std::to_string(i) + " Region_" + std::to_string(i) + " 1 1,2\n";
  vektest::write_file(dir.file("m.reg"), content);
  std::string err;
  {
    vektest::StdRedirect e(2, dir.file("err"));
    ASSERT_EQ(DOM_read_menu("m.reg"), 1);
    err = vektest::read_file(dir.file("err"));
  }
  const MENU_item* menu = DOM_get_menu();
  EXPECT_NE(err.find("DOM_read_menu: Region abbreviation longer than 5 characters: toolong\n"),
            std::string::npos)
      << err;
  EXPECT_STREQ(menu[1].abbr, "ok");
  EXPECT_EQ(std::string(menu[1].name), std::string(20, 'D'));  // cut to its 20 characters
  EXPECT_EQ(menu[1].disp[0], 2);
  EXPECT_STREQ(menu[2].abbr, "r0");
  EXPECT_STREQ(menu[2].name, "Region 0");
  EXPECT_STREQ(menu[19].abbr, "r17");  // entries 1 to 19 only
  EXPECT_STREQ(menu[20].name, "");
  EXPECT_STREQ(menu[20].abbr, "");
}

TEST_F(DomainTest, MenuIsClearedEvenWhenTheFileIsMissing) {
  EXPECT_EQ(DOM_read_menu("nofile.reg"), 0);
  EXPECT_STREQ(DOM_get_menu()[1].name, "");
  EXPECT_STREQ(DOM_get_menu()[0].abbr, "back");
  DOM_reset();
  EXPECT_STREQ(DOM_get_menu()[1].abbr, "us");
}

// ---- Stations as centres

class StationDomainTest : public DomainTest {
 protected:
  void SetUp() override {
    DomainTest::SetUp();
    vektest::write_file(dir.file("sao.cty"),
                        "Madison WI US KMSN *3 43.14 -89.35 270 72641 1\n"
                        "Chicago IL US KORD *1* 41.98 -87.90 205 72530 2\n");
    vektest::write_file(dir.file("mine.cty"), "Elsewhere XX XX KMSN 5 10.5 20.5 1 11111\n");
  }
};

TEST_F(StationDomainTest, StationGivesTheCentreInAnyLayout) {
  struct Row {
    const char* text;
    int proj;
    float clat, clon;
    int nx, ny;
    float dx;
  } rows[] = {
      {"id:KMSN", 1, 43.14f, -89.35f, 25, 17, 1.2f},
      {"ID:kmsn", 1, 43.14f, -89.35f, 25, 17, 1.2f},
      {"id:mine.cty:KMSN", 1, 10.5f, 20.5f, 25, 17, 1.2f},
      {"id:KMSN,30,20", 1, 43.14f, -89.35f, 30, 20, 1.2f},
      {"lc,id:KORD,2", 4, 41.98f, -87.90f, 25, 17, 2},
      {"id:Chicago,40,30,0.5", 1, 41.98f, -87.90f, 40, 30, 0.5f},
      {"lc,id:KMSN,30,20,1.5", 4, 43.14f, -89.35f, 30, 20, 1.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ASSERT_EQ(decode(row.text), 1);
    EXPECT_EQ(dom.proj, row.proj);
    EXPECT_NEAR(dom.clat, row.clat, 1e-4);
    EXPECT_NEAR(dom.clon, row.clon, 1e-4);
    EXPECT_EQ(dom.nx, row.nx);
    EXPECT_EQ(dom.ny, row.ny);
    EXPECT_FLOAT_EQ(dom.dx, row.dx);
    EXPECT_FLOAT_EQ(dom.dy, row.dx);
  }
}

TEST_F(StationDomainTest, CityFileResourceChoosesTheDatabase) {
  RES_put("city_file", "mine.cty");
  ASSERT_EQ(decode("id:KMSN"), 1);
  EXPECT_FLOAT_EQ(dom.clat, 10.5f);

  RES_put("city_file", "none");
  std::string err;
  {
    vektest::StdRedirect e(2, dir.file("err"));
    EXPECT_EQ(decode("id:KMSN"), -1);
    err = vektest::read_file(dir.file("err"));
  }
  EXPECT_EQ(err, "DOM_decode: Invalid plot domain\n");  // no database message
}

TEST_F(StationDomainTest, MissingDatabaseIsReported) {
  RES_put("city_file", "gone.cty");
  std::string err;
  {
    vektest::StdRedirect e(2, dir.file("err"));
    EXPECT_EQ(decode("id:KMSN"), -1);
    err = vektest::read_file(dir.file("err"));
  }
  std::string expected = "CTY_open_file: Database file not found: " + dir.file("gone.cty") + "\n";
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  EXPECT_NE(err.find("DOM_decode: Invalid plot domain\n"), std::string::npos) << err;
}

}  // namespace
