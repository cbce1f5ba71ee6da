// Tests of the resource store, the definition table, start-up decoding (option grammar,
// precedence of the sources, the loop-window exchange) and the usage help.
#include "vek/resrc.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_util.h"
#include "vek/date.h"
#include "vek/def_read.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/system.h"
#include "vek/tools.h"

using vektest::EnvOverride;
using vektest::StdRedirect;
using vektest::TempDir;

namespace {

// The program's key lists.
const res_type kKeys[] = {
    RES_help,      RES_batch,     RES_message,    RES_file_path,  RES_data_path,  RES_con_path,
    RES_grid_path, RES_raw_path,  RES_image_path, RES_watch_path, RES_text_path,  RES_model_path,
    RES_sat_path,  RES_name_conv, RES_in_file,    RES_out_file,   RES_file_param, RES_output,
    RES_current,   RES_hour,      RES_num_hour,   RES_time,       RES_variable,   RES_level,
    RES_model,     RES_parameter, RES_null};
// Positional key list: RES_filenames has a row with position 10 and kind CV_strings. The tests
// below show that such a row gathers every plain word not taken by a numbered position, one word
// per line.
const res_type kPos[] = {RES_filenames, RES_null};

// What the store holds for a name: its value, "(none)" for a valueless resource, or
// "(missing)".
std::string stored(const char* name) {
  // Walks the store from RES_first along next. The comparison is strcmp, so it is case-sensitive
  // in the same way the store is: "Model" and "model" are two names.
  for (res_obj* node = RES_first(); node; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node->data ? node->data : "(none)";
  return "(missing)";
}

// Same walk as stored(), but returns the node itself, so tests can check the index and cvt
// recorded beside the value. Returns nullptr when the name is absent.
res_obj* node_of(const char* name) {
  for (res_obj* node = RES_first(); node; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node;
  return nullptr;
}

// Counts the nodes, used to prove a replace reuses a node and that dropped words add none.
int store_size() {
  int n = 0;
  for (res_obj* node = RES_first(); node; node = node->next) ++n;
  return n;
}

// Every module the start-up touches, back to its start-up state.
void reset_all() {
  // Start-up writes into messages, definitions, the time zone and the flags, not only the store.
  // Resetting all five before and after each test keeps one test's decoding from leaking into the
  // next. The -9999 matches the unset value that FLAG_get reports later.
  RES_reset();
  MESS_reset();
  DEF_reset();
  DATE_reset_TZ();
  FLAG_reset(-9999);
}

// A command line whose words outlive the store's record of it.
class Argv {
 public:
  // Word zero is always "vekfile". It is the program name that RES_get_prog returns and the prefix
  // that "vekfile.<name>" lines in defaults files must match.
  explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "vekfile");
    // The pointers refer into the strings of words_, which is never resized after this loop, so
    // they stay valid for the object's lifetime. The trailing null mirrors main's argv.
    for (auto& w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return ptrs_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// Runs the start-up with a search list that reads nothing outside a temporary directory.
class StartUp : public ::testing::Test {
 protected:
  // Each StartUp test begins and ends with every module cleared. Tests that run several start-ups
  // call reset_all again between them.
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }

  // Replacing argv_ frees the previous command line, so callers reset the store before a second
  // init rather than leave it pointing at freed words.
  void init(std::vector<std::string> words, const res_type* keys = kKeys,
            const res_type* pos = kPos) {
    argv_ = std::make_unique<Argv>(std::move(words));
    RES_init(argv_->argc(), argv_->argv(), keys, pos);
  }

  // Every file the fixture points at lives here and is removed with the fixture.
  TempDir dir_;
  // Points the search list at a file that does not exist, so no site or user defaults are read.
  // The store still records this path under "default", which is why an otherwise empty start-up
  // leaves one node.
  EnvOverride search_{"vekdefault", dir_.file("none.def")};
  // Holds vektz without a value for the default case. Only the time-zone test sets its own.
  EnvOverride tz_{"vektz", std::nullopt};
  std::unique_ptr<Argv> argv_;
};

// Restores the working directory at the end of the scope.
class CwdGuard {
 public:
  // If getcwd fails, the buffer is emptied so the destructor does not chdir to garbage. The
  // destructor reports a failed chdir instead of throwing.
  CwdGuard() {
    if (getcwd(saved_, sizeof saved_) == nullptr) saved_[0] = '\0';
  }
  ~CwdGuard() {
    if (saved_[0] && chdir(saved_) != 0) perror("chdir");
  }

 private:
  char saved_[4096];
};

// ---------------------------------------------------------------- Store

class Store : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
};

// A second RES_new on the same name keeps one node and overwrites its data, index and kind. A null
// value leaves the node in place but valueless, which RES_get reports as "" rather than null.
TEST_F(Store, NewReplacesValueIndexAndKindOnOneNode) {
  EXPECT_EQ(RES_new(3, "model", "eta", CV_string), 0);
  EXPECT_EQ(RES_new(7, "model", "gfs", CV_int), 0);
  ASSERT_EQ(store_size(), 1);
  res_obj* node = RES_first();
  EXPECT_STREQ(node->data, "gfs");
  EXPECT_EQ(node->index, 7);
  EXPECT_EQ(node->cvt, CV_int);
  // A value can be taken away again.
  RES_new(1, "model", nullptr, CV_string);
  EXPECT_EQ(node->data, nullptr);
  EXPECT_STREQ(RES_get("model"), "");

  // The new value may be the old one, or a part of it: it was read after being freed.
  RES_put("model", "eta");
  // The argument is the stored text itself. RES_get plus one then points at its second character,
  // so "eta" must come back as "ta".
  RES_put("model", RES_get("model"));
  EXPECT_STREQ(RES_get("model"), "eta");
  RES_put("model", RES_get("model") + 1);
  EXPECT_STREQ(RES_get("model"), "ta");
}

// RES_get gives "" for a node without data and null for a name that is absent. Names are
// case-sensitive. A node created by RES_put gets index -9999 and kind CV_string, the same marks
// the start-up gives free resources.
TEST_F(Store, GetTellsValuelessFromMissingAndComparesCase) {
  RES_new(-9999, "help", nullptr, CV_help);
  RES_put("model", "eta");
  EXPECT_STREQ(RES_get("help"), "");
  EXPECT_EQ(RES_get("nothing"), nullptr);
  EXPECT_EQ(RES_get("Model"), nullptr);
  RES_put("Model", "gfs");
  EXPECT_STREQ(RES_get("model"), "eta");
  EXPECT_STREQ(RES_get("Model"), "gfs");
  EXPECT_EQ(node_of("Model")->index, -9999);
  EXPECT_EQ(node_of("Model")->cvt, CV_string);
}

// Appends join with "\n". A null text changes nothing, and the index and kind stay those of the
// first call. Traced: "a", then "b", then null, then "c" gives "a\nb\nc" with index 4.
TEST_F(Store, AppendBuildsLinesAndKeepsTheFirstIndexAndKind) {
  RES_append(4, "filename", "a", CV_strings);  // creates
  RES_append(9, "filename", "b", CV_string);
  RES_append(9, "filename", nullptr, CV_string);  // no text: nothing changes
  RES_append(9, "filename", "c", CV_string);
  res_obj* node = node_of("filename");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->data, "a\nb\nc");
  EXPECT_EQ(node->index, 4);
  EXPECT_EQ(node->cvt, CV_strings);

  // A valueless resource takes the text alone, without a leading newline.
  RES_new(2, "empty", nullptr, CV_string);
  RES_append(5, "empty", "x", CV_int);
  EXPECT_STREQ(RES_get("empty"), "x");
  EXPECT_EQ(node_of("empty")->index, 2);
}

// v starts as a non-null address so the test can see RES_getvals overwrite it with null when
// nothing is found.
TEST_F(Store, GetvalsSplitsByTheRecordedKind) {
  int n = -1;
  char** v = reinterpret_cast<char**>(&n);  // must be set to null
  EXPECT_EQ(RES_getvals("missing", &n, &v), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v, nullptr);

  // CV_strings splits only on newlines, so "a,b" stays one item.
  RES_new(0, "filename", "a,b\nc", CV_strings);
  EXPECT_EQ(RES_getvals("filename", &n, &v), 2);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(v[0], "a,b");
  EXPECT_STREQ(v[1], "c");
  free_parsed_array(n, v);

  // RES_put records CV_string, which splits on commas. Empty items between commas are kept, but
  // trailing ones are not: "a,b,,c,," yields a, b, "", c, which is four items.
  RES_put("output", "a,b,,c,,");
  EXPECT_EQ(RES_getvals("output", &n, &v), 4);
  EXPECT_STREQ(v[2], "");
  EXPECT_STREQ(v[3], "c");
  free_parsed_array(n, v);

  // A valueless node and a null output pointer both give a count of zero.
  RES_new(0, "help", nullptr, CV_help);
  EXPECT_EQ(RES_getvals("help", &n, &v), 0);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(RES_getvals("output", &n, nullptr), 0);
}

// RES_list prints "name: value", or "name:" with nothing after it for a valueless node, in
// creation order. Replacing zeta's value does not move it behind alpha.
TEST_F(Store, ListPrintsInCreationOrder) {
  RES_put("zeta", "1");
  RES_new(0, "alpha", nullptr, CV_help);
  RES_put("zeta", "2");  // a replaced value keeps its place
  TempDir dir;
  {
    StdRedirect out(1, dir.file("out"));
    EXPECT_EQ(RES_list(), 0);
  }
  EXPECT_EQ(vektest::read_file(dir.file("out")), "zeta: 2\nalpha:\n");
}

// Before any command line exists, RES_get_prog is null and the short name is empty. With a buffer,
// RES_get_progname returns that buffer. With null, it returns a new string that the caller
// releases with free.
TEST_F(Store, ProgramNameDropsTheDirectories) {
  EXPECT_EQ(RES_get_prog(), nullptr);
  char buf[RES_PROG_LEN] = "junk";
  EXPECT_STREQ(RES_get_progname(buf), "");  // no command line yet

  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/usr/local/bin/vekfile", "vekfile"},
               {"vekfile", "vekfile"},
               {"/usr/local/bin/", ""},
               {"./a/b", "b"}};
  // The short name is what follows the last slash, so a path ending in a slash yields "".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string word = c.path;
    char* argv[] = {word.data(), nullptr};
    EXPECT_EQ(RES_setCL(1, argv), 1);
    EXPECT_STREQ(RES_get_prog(), c.path);
    EXPECT_EQ(RES_get_progname(buf, sizeof buf), buf);
    EXPECT_STREQ(buf, c.name);
    char* made = RES_get_progname(nullptr);
    EXPECT_STREQ(made, c.name);
    free(made);
  }

  // A name longer than the caller's buffer is cut, never written past it.
  std::string word = "/bin/a_rather_long_program_name";
  char* argv[] = {word.data(), nullptr};
  RES_setCL(1, argv);
  char small[8];
  std::memset(small, 'X', sizeof small);
  // With size 6, five characters and a terminator fit. small[6] must still hold the 'X' fill,
  // proving nothing past the given size was written.
  RES_get_progname(small, 6);
  EXPECT_STREQ(small, "a_rat");
  EXPECT_EQ(small[6], 'X');
}

// ---------------------------------------------------------------- Definition table

TEST(Table, RowsCarryNameVariableOptionPositionAndKind) {
  // A keyed row has a command option and position 0. A positional row has a null cmd and position
  // 1 (single word) or 10 (catch-all). Some rows share text: RES_input and RES_con_interval both
  // use "in", and RES_filenames and RES_filename share "filename" but differ in position and kind.
  struct Case {
    res_type key;
    const char* def;
    const char* env;
    const char* cmd;  // null: positional
    int pos;
    DEF_convert cvt;
  } cases[] = {
      {RES_help, "help", "vekhelp", "h", 0, CV_help},
      {RES_batch, "batch", "vekbatch", "ba", 0, CV_batch},
      {RES_message, "message", "vekmess", "me", 0, CV_mess},
      {RES_file_path, "file_path", "vekfile", "fp", 0, CV_path},
      {RES_image_path, "image_path", "vekimage", "ip", 0, CV_string},
      {RES_model_path, "model_path", "vekmpath", "mp", 0, CV_path},
      {RES_name_conv, "name_conv", "veknameconv", "nc", 0, CV_name},
      {RES_file_param, "file_param", "vekfileparam", "pf", 0, CV_file_param},
      {RES_output, "output", "vekout", "ou", 0, CV_string},
      {RES_current, "current", "vekcurrent", "cu", 0, CV_current},
      {RES_hour, "hour", "vekhour", "ho", 0, CV_hour},
      {RES_time, "time", "vektime", "ft", 0, CV_string},
      {RES_variable, "variable", "vekvar", "va", 0, CV_string},
      {RES_filenames, "filename", "vekfilename", nullptr, 10, CV_strings},
      {RES_in_files, "in_file", "vekinfile", "if", 0, CV_string},
      {RES_input, "input", "vekin", "in", 0, CV_string},
      {RES_inputg, "input", "vekin", "inp", 0, CV_string},
      {RES_con_interval, "con_interval", "vekconint", "in", 0, CV_float},
      {RES_command, "command", "vekcommand", nullptr, 10, CV_strings},
      {RES_commands, "command", "vekcommand", "cd", 0, CV_string},
      {RES_filename, "filename", "vekfilename", nullptr, 1, CV_strcpy},
      {RES_values, "value", "vekvalue", nullptr, 10, CV_strings},
      {RES_ingestor, "ingestor", "vekingestor", "di", 0, CV_ingestor},
      {RES_grid_type, "grid_type", "vekgridtype", "gt", 0, CV_int},
      {RES_product, "product", "vekproduct", "ph", 0, CV_string},
      {RES_grid_domain, "grid_domain", "vekgrddomain", "gd", 0, CV_domain},
      {RES_region, "region", "vekregion", "re", 0, CV_region},
      {RES_plot_type, "plot_type", "vekplot", "pl", 0, CV_plot_type},
      {RES_draw, "draw", "vekdraw", "dr", 0, CV_draw},
      {RES_table, "table", "vektable", "ta", 0, CV_bool},
      {RES_plot_scale, "plot_scale", "vekscale", "sc", 0, CV_float},
      {RES_window_num, "window_num", "vekwindownum", "wn", 0, CV_int},
      {RES_device, "device", "vekdevice", "de", 0, CV_device},
      {RES_icon, "icon", "vekicon", "ic", 0, CV_bool},
      {RES_color_grid, "color_grid", "vekclrgrid", "cogr", 0, CV_string},
      {RES_color_line, "color_line", "vekclrln", "coln", 0, CV_string},
      {RES_color_thrmtxt, "color_thrmtxt", "vekclrthtxt", "cott", 0, CV_string},
      {RES_color_hodtxt, "color_hodtxt", "vekclrhdtxt", "coht", 0, CV_string},
  };
  // pos is preset to 99 so a keyed row visibly resets it to 0. out and num must come back null for
  // every row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    RES_defobj row{};
    row.pos = 99;  // a keyed row clears it
    EXPECT_EQ(RES_enter(&row, c.key), 1);
    EXPECT_STREQ(row.def, c.def);
    EXPECT_STREQ(row.env, c.env);
    if (c.cmd)
      EXPECT_STREQ(row.cmd, c.cmd);
    else
      EXPECT_EQ(row.cmd, nullptr);
    EXPECT_EQ(row.pos, c.pos);
    EXPECT_EQ(row.cvt, c.cvt);
    EXPECT_EQ(row.out, nullptr);
    EXPECT_EQ(row.num, nullptr);
  }
}

// The keys that have no row: each prints its number straight to standard output.
const res_type kRowless[] = {RES_null,        RES_age,           RES_bin_path,     RES_color_cgrid,
                             RES_color_conts, RES_color_echo,    RES_color_labels, RES_color_rep,
                             RES_con_bases,   RES_con_intervals, RES_data_src,     RES_default,
                             RES_identifiers, RES_identifierp,   RES_ingest_port,  RES_labels,
                             RES_name,        RES_num_grid,      RES_out_files,    RES_plot_range,
                             RES_plot_types,  RES_position,      RES_program,      RES_read_conf,
                             RES_save_param,  RES_unit};

// Linear search of kRowless. RES_null is included, so key 0 counts as rowless.
bool rowless(int key) {
  for (res_type k : kRowless)
    if (k == key) return true;
  return false;
}

// Covers every key from 0 through RES_sat_path. Each rowless key must print exactly its number and
// a newline, and those lines are collected in order into expected.
TEST(Table, EveryKeyButTheRowlessOnesHasARow) {
  TempDir dir;
  std::string expected;
  {
    StdRedirect out(1, dir.file("out"));
    for (int key = 0; key <= RES_sat_path; ++key) {
      SCOPED_TRACE(key);
      int sentinel = 0;
      // Preset in field order def, env, cmd, pos, cvt, out, num, with out and num aimed at a
      // local, so the rowless branch can show RES_enter touched only def.
      RES_defobj row{"x", "env", "cmd", 3, CV_int, &sentinel, &sentinel};
      RES_enter(&row, static_cast<res_type>(key));
      ASSERT_NE(row.def, nullptr);
      if (rowless(key)) {
        expected += std::to_string(key) + "\n";
        EXPECT_STREQ(row.def, "");
        // The other fields are left as they were.
        EXPECT_STREQ(row.env, "env");
        EXPECT_STREQ(row.cmd, "cmd");
        EXPECT_EQ(row.cvt, CV_int);
        EXPECT_EQ(row.out, &sentinel);
      } else {
        EXPECT_GT(std::strlen(row.def), 0u);
        EXPECT_NE(row.env, nullptr);
        // A keyed row needs an option. Otherwise it must be positional with position between 1 and
        // 10.
        EXPECT_TRUE(row.cmd != nullptr || (row.pos >= 1 && row.pos <= 10));
      }
    }
  }
  EXPECT_EQ(vektest::read_file(dir.file("out")), expected);
  EXPECT_NE(expected.find("103\n"), std::string::npos);  // RES_unit
}

// RES_fill_obj takes no position and returns 1. The row keeps the very pointers passed in, so out
// and num compare equal by address.
TEST(Table, FillObjStoresTheFields) {
  int n = 0;
  char out[4];
  RES_defobj row{};
  EXPECT_EQ(RES_fill_obj(&row, "d", "e", "c", CV_float, out, &n), 1);
  EXPECT_STREQ(row.def, "d");
  EXPECT_STREQ(row.env, "e");
  EXPECT_STREQ(row.cmd, "c");
  EXPECT_EQ(row.cvt, CV_float);
  EXPECT_EQ(row.out, out);
  EXPECT_EQ(row.num, &n);
}

// ---------------------------------------------------------------- Option grammar

TEST_F(StartUp, DecodesTheOptionGrammar) {
  // Sixty characters, longer than the 49 the decoder keeps for a name (see the last case).
  const std::string long_name(60, 'z');
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> expect;
  } cases[] = {
      {"value after =", {"-me=4"}, {{"message", "4"}}},
      {"value in next word", {"-me", "4"}, {{"message", "4"}}},
      {"switch gives back the next word", {"-h", "foo"}, {{"help", "(none)"}, {"filename", "foo"}}},
      {"switch keeps a value after =", {"-h=foo"}, {{"help", "foo"}, {"filename", "(missing)"}}},
      {"batch gives back the word", {"-ba", "f"}, {{"batch", "(none)"}, {"filename", "f"}}},
      {"first name beginning with d", {"-d", "x"}, {{"data_path", "x"}}},
      {"first name beginning with t", {"-t", "x"}, {{"text_path", "x"}, {"time", "(missing)"}}},
      {"abbreviation of time", {"-ti", "x"}, {{"time", "x"}}},
      {"option of time", {"-ft", "x"}, {{"time", "x"}}},
      {"option ignoring case", {"-OU", "date"}, {{"output", "date"}}},
      {"full name", {"-in_file", "sfc,ua"}, {{"in_file", "sfc,ua"}}},
      {"double dash", {"--ou", "date"}, {{"output", "date"}}},
      {"free resource", {"-decode_hour", "12"}, {{"decode_hour", "12"}}},
      {"free resource without value", {"-zz"}, {{"zz", "(none)"}}},
      {"-NAME swallows its value",
       {"-NAME", "x"},
       {{"NAME", "(missing)"}, {"name", "(missing)"}, {"filename", "(missing)"}}},
      {"--name swallows its value",
       {"--name", "x"},
       {{"name", "(missing)"}, {"filename", "(missing)"}}},
      {"--default swallows its value",
       {"--default", "x"},
       {{"default", dir_.file("none.def")}, {"filename", "(missing)"}}},
      {"-- is a value", {"-x", "--"}, {{"x", "--"}}},
      {"-- is skipped", {"--", "-x", "1"}, {{"x", "1"}, {"filename", "(missing)"}}},
      {"a negative number is a value", {"-nh", "-12,3"}, {{"num_hour", "-12,3"}}},
      {"an option is not a value",
       {"-me", "-ou", "date"},
       {{"message", "(none)"}, {"output", "date"}}},
      {"empty value after =", {"-mo="}, {{"model", ""}}},
      {"later word wins", {"-mo", "eta", "-model", "gfs"}, {{"model", "gfs"}}},
      {"plain words gather", {"a", "-mo", "eta", "b", "c"}, {{"filename", "a\nb\nc"}}},
      {"a lone dash is a plain word", {"-", "-5"}, {{"filename", "-\n-5"}}},
      {"long name is cut to 49", {"-" + long_name + "=v"}, {{long_name.substr(0, 49), "v"}}},
  };
  // Each case decodes a fresh command line on a reset store, so expectations never see the
  // previous case's values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_all();
    init(c.words);
    for (auto& [name, value] : c.expect) EXPECT_EQ(stored(name.c_str()), value) << name;
  }
}

// The index is the row's place in the table: keys first, then positional rows. message is third in
// kKeys (index 2). filename follows all 26 entries of kKeys (index 26). A free resource gets -9999
// with kind CV_string.
TEST_F(StartUp, RecordsRowIndexAndKind) {
  init({"-me", "none", "-decode_hour", "6", "a", "b"});
  EXPECT_EQ(node_of("message")->index, 2);
  EXPECT_EQ(node_of("message")->cvt, CV_mess);
  EXPECT_EQ(node_of("decode_hour")->index, -9999);
  EXPECT_EQ(node_of("decode_hour")->cvt, CV_string);
  EXPECT_EQ(node_of("filename")->index, 26);
  EXPECT_EQ(node_of("filename")->cvt, CV_strings);
  int n = 0;
  char** v = nullptr;
  EXPECT_EQ(RES_getvals("filename", &n, &v), 2);
  free_parsed_array(n, v);
  EXPECT_STREQ(RES_get_prog(), "vekfile");
}

// Switch values are turned into flags after decoding. The -9999 for flag 3 shows the flags were
// reset by the start-up itself. The second start-up shows a flag set beforehand does not turn
// FLAG_help on without -h.
TEST_F(StartUp, ConvertsSwitchesAtTheEnd) {
  init({"-h", "-ba", "-pf", "APP"});
  EXPECT_EQ(FLAG_help(), 1);
  EXPECT_EQ(FLAG_batch(), 1);
  EXPECT_EQ(FLAG_get(15), 2);
  EXPECT_EQ(FLAG_get(3), -9999);  // the flags were reset first

  reset_all();
  FLAG_set(20, 5);
  init({"foo"});
  EXPECT_EQ(FLAG_help(), 0);
}

// "in" belongs to both RES_input and RES_con_interval. Whichever comes first in the key list takes
// the value, and the other row gets nothing.
TEST_F(StartUp, SharedOptionGoesToTheFirstRow) {
  const res_type input_first[] = {RES_input, RES_con_interval, RES_null};
  const res_type interval_first[] = {RES_con_interval, RES_input, RES_null};
  const res_type none[] = {RES_null};
  init({"-in", "x"}, input_first, none);
  EXPECT_EQ(stored("input"), "x");
  EXPECT_EQ(stored("con_interval"), "(missing)");
  reset_all();
  init({"-in", "x"}, interval_first, none);
  EXPECT_EQ(stored("con_interval"), "x");
  EXPECT_EQ(stored("input"), "(missing)");
}

// RES_filename (position 1) takes the first plain word. RES_values (position 10) collects the rest
// in order, so with a single word it stays absent.
TEST_F(StartUp, NumberedPositionsComeBeforeTheCatchAll) {
  const res_type none[] = {RES_null};
  const res_type pos[] = {RES_values, RES_filename, RES_null};
  init({"a", "b", "c"}, none, pos);
  EXPECT_EQ(stored("filename"), "a");
  // "b" is the catch-all's first word but the second plain word: it is appended.
  EXPECT_EQ(stored("value"), "b\nc");

  reset_all();
  init({"a"}, none, pos);
  EXPECT_EQ(stored("value"), "(missing)");

  // Without a positional row plain words are dropped.
  reset_all();
  init({"a"}, none, none);
  // With no positional row at all, plain words are discarded. The only node left is the one
  // recorded from vekdefault.
  EXPECT_EQ(store_size(), 1);  // only "default", from vekdefault
}

// RES_unit has an empty row. Its number is printed once, however many passes walk the key list.
// "-u" matches no row name, so it is stored as a free resource named "u".
TEST_F(StartUp, RowlessKeysAreSkippedByEveryPass) {
  const res_type keys[] = {RES_unit, RES_model, RES_null};
  const res_type none[] = {RES_null};
  TempDir out;
  {
    StdRedirect redirect(1, out.file("out"));
    init({"-u", "1"}, keys, none);
  }
  EXPECT_EQ(vektest::read_file(out.file("out")), "103\n");
  EXPECT_EQ(stored("u"), "1");  // a free resource, not the empty row
}

// RES_TABLE_MAX - 1 copies of one key plus the positional row exactly fill the table. Duplicated
// keys are accepted, and "a" still reaches filename.
TEST_F(StartUp, RefusesKeysBeyondTheTableSafely) {
  std::vector<res_type> keys(RES_TABLE_MAX - 1, RES_batch);
  keys.push_back(RES_null);
  init({"a"}, keys.data(), kPos);
  EXPECT_EQ(stored("filename"), "a");  // the 74th row still fits

  reset_all();
  // One more key pushes the positional row out of the table. It is refused with a message on
  // standard error, so "a" is dropped while "-ba" is still decoded.
  keys.back() = RES_batch;
  keys.push_back(RES_null);
  TempDir out;
  {
    StdRedirect redirect(2, out.file("err"));
    init({"a", "-ba"}, keys.data(), kPos);
  }
  EXPECT_EQ(stored("filename"), "(missing)");
  EXPECT_EQ(stored("batch"), "(none)");
  EXPECT_EQ(vektest::read_file(out.file("err")),
            "RES_init: more than 74 resources, key 50 ignored\n");
}

// ---------------------------------------------------------------- Precedence

TEST_F(StartUp, LaterSourcesWin) {
  // Sources in rising strength: search-list files in list order, then the row's own variable or
  // the "vek"+"<program>.<name>" variable, then the command line. Lines start with "vekfile." for
  // this program, "*." for any program, or another program's name.
  TempDir dir;
  vektest::write_file(dir.file("site.def"),
                      "vekfile.output file\n"
                      "vekfile.level 500\n"
                      "vekfile.time 12\n"
                      "vekfile.model eta\n"
                      "vekfile.decode_hour 6\n"
                      "*.variable t\n"
                      "other.parameter x\n");
  vektest::write_file(dir.file("user.def"), "vekfile.time 24\n");
  // Two files joined by ':'. time is 12 in the first and 24 in the second, and the later file
  // wins.
  EnvOverride search("vekdefault", dir.file("site.def") + ":" + dir.file("user.def"));
  EnvOverride output("vekout", "date");          // the row's own variable
  EnvOverride model("vekvekfile.model", "gfs");  // the qualified variable
  EnvOverride level("veklevel", "700");
  init({"-le", "850"});
  EXPECT_EQ(stored("output"), "date");
  EXPECT_EQ(stored("level"), "850");
  EXPECT_EQ(stored("time"), "24");  // the later file of the list
  EXPECT_EQ(stored("model"), "gfs");
  EXPECT_EQ(stored("variable"), "t");
  EXPECT_EQ(stored("parameter"), "(missing)");  // addressed to another program
  EXPECT_EQ(stored("decode_hour"), "6");        // no row, but meant for this program
  EXPECT_EQ(node_of("decode_hour")->index, -9999);
  EXPECT_EQ(node_of("time")->index, 21);
  // The search list actually used is recorded under "default".
  EXPECT_EQ(stored("default"), dir.file("site.def") + ":" + dir.file("user.def"));
}

// -df replaces the search list read from vekdefault. -na replaces the prefix that lines must
// carry, so "vekfile.output b" is skipped while "alt.model m" is taken.
TEST_F(StartUp, NamingOptionsChooseTheSearchListAndTitle) {
  TempDir dir;
  vektest::write_file(dir.file("a.def"), "vekfile.output a\n");
  vektest::write_file(dir.file("b.def"), "vekfile.output b\nalt.model m\n");
  EnvOverride search("vekdefault", dir.file("a.def"));
  init({"-df", dir.file("b.def"), "-na", "alt"});
  EXPECT_EQ(stored("output"), "(missing)");  // the title replaces the program name
  EXPECT_EQ(stored("model"), "m");
  EXPECT_EQ(stored("name"), "alt");
  EXPECT_EQ(stored("default"), dir.file("b.def"));

  reset_all();
  // With the "=" form, the path is the value of -default and not a plain word, so filename stays
  // absent.
  init({"-default=" + dir.file("b.def")});
  EXPECT_EQ(stored("output"), "b");
  EXPECT_EQ(stored("filename"), "(missing)");
}

// A "+tag" entry in the search list makes "IF tag" blocks true for the files after it. Without the
// tag, the ELSE branch is read.
TEST_F(StartUp, SearchListTagsSelectBlocks) {
  TempDir dir;
  vektest::write_file(dir.file("t.def"),
                      "IF night\nvekfile.output dark\nELSE\nvekfile.output light\nEND\n");
  {
    EnvOverride search("vekdefault", "+night:" + dir.file("t.def"));
    init({});
    EXPECT_EQ(stored("output"), "dark");
  }
  reset_all();
  EnvOverride search("vekdefault", dir.file("t.def"));
  init({});
  EXPECT_EQ(stored("output"), "light");
}

// An empty vekdefault falls back to .vekdef in the working directory. The guard is declared after
// dir, so the directory is left before TempDir removes it.
TEST_F(StartUp, EmptySearchListReadsTheLocalDefaultsFile) {
  TempDir dir;
  vektest::write_file(dir.file(".vekdef"), "vekfile.output here\n");
  CwdGuard cwd;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EnvOverride search("vekdefault", "");
  init({});
  EXPECT_EQ(stored("output"), "here");
}

// Cut at 199 characters, the list would name the file `cut` instead of the one given.
TEST_F(StartUp, OverlongSearchListIsRefusedWithAWarning) {
  TempDir dir;
  // dir.file("") gives the directory prefix. Padding with 'a' makes the path exactly RES_VALUE_LEN
  // - 1 characters. The four extra characters then push the list past that limit, and it is
  // refused whole rather than cut.
  std::string cut = dir.file("");
  cut += std::string(RES_VALUE_LEN - 1 - cut.size(), 'a');
  vektest::write_file(cut, "vekfile.output cut\n");
  EnvOverride search("vekdefault", cut + "bbbb");
  {
    StdRedirect err(2, dir.file("err"));
    init({});
  }
  EXPECT_EQ(stored("default"), "(missing)");
  EXPECT_EQ(stored("output"), "(missing)");
  EXPECT_EQ(vektest::read_file(dir.file("err")),
            "RES_decode: vekdefault longer than 199 characters ignored\n");
}

// The label of a date built after the start-up carries the zone name given in vektz.
TEST_F(StartUp, TimeZoneComesFromVektz) {
  Date d{2024, 3, 15, -9999, -9999, 9, 30, 0};
  char label[DATE_LABEL_LEN];
  EnvOverride tz("vektz", "-CST:-6");
  init({});
  DATE_make_label(&d, label);
  EXPECT_NE(std::string(label).find("CST"), std::string::npos) << label;
}

// ---------------------------------------------------------------- Loop window

// A queue key no window owns.
int free_queue_key() {
  // Adding the low 16 bits of the pid and stepping by 0x10000 keeps those bits fixed, so
  // concurrent test processes probe different keys. msgget with flags 0 failing with ENOENT means
  // no queue has that key.
  for (int key = 0x7e500000 + (getpid() & 0xffff);; key += 0x10000) {
    errno = 0;
    if (msgget(key, 0) == -1 && errno == ENOENT) return key;
  }
}

// A "#key" entry names a window's message queue. If none exists, the start-up reports it, goes on
// with the rest of the list, and still applies the command line.
TEST_F(StartUp, MissingWindowIsReportedAndSkipped) {
  TempDir dir;
  vektest::write_file(dir.file("a.def"), "vekfile.output a\n");
  int key = free_queue_key();
  EnvOverride search("vekdefault", "#" + std::to_string(key) + ":" + dir.file("a.def"));
  {
    StdRedirect err(2, dir.file("err"));
    init({"-mo", "eta"});
  }
  EXPECT_EQ(vektest::read_file(dir.file("err")),
            "VIDedev window: " + std::to_string(key) + " not running or no message queue exists\n");
  EXPECT_EQ(stored("output"), "a");
  EXPECT_EQ(stored("model"), "eta");
}

// Layout of a System V message: a long type followed by the text. The exchange always sends and
// receives 120 bytes of text, in which the first byte is a flag or connection character.
struct WireMsg {
  long mtype;
  char mtext[124];
};

// A window in a child process: grants connection 5, answers "query res output" with one
// data line, "query res <dying>" with the "not running" flag, everything else with an end
// flag, and logs every request until the test's "END" message.
pid_t start_window(int queue, const std::string& log, const std::string& dying) {
  // The parent gets the child's pid back at once. The child never returns from here, and alarm(30)
  // ends it if the test never sends END.
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(30);
  std::string seen;
  // Each reply puts the flag byte first and the text after it, sent as message type `type`.
  auto reply = [&](long type, char flag, const char* text) {
    WireMsg m{};
    m.mtype = type;
    m.mtext[0] = flag;
    snprintf(m.mtext + 1, sizeof m.mtext - 1, "%s", text);
    msgsnd(queue, &m, 120, 0);
  };
  for (;;) {
    WireMsg m{};
    // The window reads only type 1 requests. Terminating at 119 keeps the text within the 120
    // bytes received.
    if (msgrcv(queue, &m, 120, 1, 0) < 0) _exit(2);
    m.mtext[119] = '\0';
    std::string text = m.mtext + 1;
    // A request starting with '/' asks for a connection. The answer goes out as type 2 with flag
    // '2' and text "5", and later replies use type 5.
    if (m.mtext[0] == '/') {
      reply(2, '2', "5");
      continue;
    }
    if (text == "END") break;
    // The log records each request with its leading character, which the test compares against
    // "5query res ...", "5set res ..." and "5quit".
    seen += std::string(1, m.mtext[0]) + text + "\n";
    if (text == "query res output") {
      // One data line with flag '0', then the end flag '1', so output arrives as "date". Every
      // other query gets only the end flag.
      reply(5, '0', "date\n");
      reply(5, '1', "");
    } else if (text == "query res " + dying) {
      reply(5, '-', "");
    } else {
      reply(5, '1', "");
    }
  }
  vektest::write_file(log, seen);
  // _exit skips the atexit handlers and static destructors the child inherited from the test
  // process.
  _exit(0);
}

class Window : public StartUp {
 protected:
  void SetUp() override {
    StartUp::SetUp();
    key_ = free_queue_key();
    // IPC_EXCL makes creation fail if another process took the probed key in the meantime, rather
    // than sharing its queue.
    queue_ = msgget(key_, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(queue_, 0);
  }
  void TearDown() override {
    // A window that was never finished is killed and reaped before the queue is removed.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    msgctl(queue_, IPC_RMID, nullptr);
    StartUp::TearDown();
  }
  // Ends the window and returns what it was sent.
  std::string finish() {
    WireMsg m{};
    m.mtype = 1;
    // The '5' before END matches the connection prefix that the window strips before comparing the
    // text.
    snprintf(m.mtext, sizeof m.mtext, "5END");
    msgsnd(queue_, &m, 120, 0);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    // A non-zero status or a signal, including the alarm, means the window did not end normally.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    return vektest::read_file(dir_.file("window.log"));
  }

  int key_ = -1;
  int queue_ = -1;
  pid_t pid_ = -1;
};

TEST_F(Window, ExchangesValuesWithTheWindow) {
  TempDir dir;
  vektest::write_file(dir.file("a.def"), "vekfile.model eta\nvekfile.output file\n");
  EnvOverride search("vekdefault", dir.file("a.def") + ":#" + std::to_string(key_));
  // Only "none" gets the "not running" reply, so every query is answered normally here.
  pid_ = start_window(queue_, dir_.file("window.log"), "none");
  const std::string too_long(120, 'v');
  {
    StdRedirect err(2, dir.file("err"));
    // "50%s%n" checks that values are passed through as text, not as a format. The 120-character
    // variable exceeds the 118 characters a request can carry.
    init({"-le", "50%s%n", "-va", too_long, "-zz", "1", "a"});
  }
  std::string expected;
  // One query per table row, in table order: the 26 keys of kKeys, then the positional filename.
  for (const char* def :
       {"help",     "batch",      "message",    "file_path", "data_path",  "con_path", "grid_path",
        "raw_path", "image_path", "watch_path", "text_path", "model_path", "sat_path", "name_conv",
        "in_file",  "out_file",   "file_param", "output",    "current",    "hour",     "num_hour",
        "time",     "variable",   "level",      "model",     "parameter",  "filename"})
    expected += std::string("5query res ") + def + "\n";
  // Only values the window did not supply go back to it. output came from the window, so it is not
  // set. The oversized variable and the free resource -zz are never sent.
  expected += "5set res model eta\n";     // the window lacked it
  expected += "5set res level 50%s%n\n";  // sent as written
  expected += "5quit\n";                  // the long variable and the free -zz stay local
  EXPECT_EQ(finish(), expected);
  EXPECT_EQ(vektest::read_file(dir.file("err")),
            "VIDedev window: request for variable longer than 118 characters not sent\n");
  // The window's "date" replaces the file's "file", yet the node keeps output's row index 17.
  EXPECT_EQ(stored("output"), "date");  // the window's value over the earlier file
  EXPECT_EQ(node_of("output")->index, 17);
  EXPECT_EQ(stored("level"), "50%s%n");
  EXPECT_EQ(stored("variable"), too_long);
  EXPECT_EQ(stored("model"), "eta");
}

TEST_F(Window, WindowThatStopsEndsTheExchange) {
  TempDir dir;
  EnvOverride search("vekdefault", "#" + std::to_string(key_));
  // The window answers "query res batch" with the '-' flag.
  pid_ = start_window(queue_, dir_.file("window.log"), "batch");
  {
    StdRedirect err(2, dir.file("err"));
    init({"-mo", "eta"});
  }
  std::string log = finish();
  // Every query went out first; after the window's "not running" reply nothing else is sent.
  EXPECT_EQ(log.find("set res"), std::string::npos);
  EXPECT_EQ(log.find("quit"), std::string::npos);
  EXPECT_NE(log.find("5query res filename\n"), std::string::npos);
  EXPECT_EQ(vektest::read_file(dir.file("err")), "VIDedev not running!\n");
  EXPECT_EQ(stored("model"), "eta");
}

// ---------------------------------------------------------------- Help

class Help : public ::testing::Test {
 protected:
  // Help entries follow the message setting, as the last test shows. Each help test starts from
  // this one.
  void SetUp() override {
    reset_all();
    MESS_set(0, 0xC0);
  }
  void TearDown() override { reset_all(); }
  // The redirect is scoped so standard output is restored before the captured file is read.
  std::string capture(const std::function<void()>& print) {
    {
      StdRedirect out(1, dir_.file("out"));
      print();
    }
    return vektest::read_file(dir_.file("out"));
  }
  TempDir dir_;
};

TEST_F(Help, PrintsTheProgramsUsageWhole) {
  // The usage begins with the version line and the fixed -df and -na entries. Then come the keyed
  // entries in key-list order, then the positional ones. RES_help_print returns 1.
  std::string text = capture([] { EXPECT_EQ(RES_help_print("vekfile", kKeys, kPos), 1); });
  std::string expected = std::string("vekfile syntax (version:") + VEK_version() + ")\n" +
                         "   vekfile [options...]\n"
                         "Keyed options...\n"
                         " -df file    Resource/defaults file name\n"
                         " -na name    Program name\n"
                         " -h          Print this help\n"
                         " -ba         Run program in batch mode\n"
                         " -me level   Message level to be displayed:\n"
                         "               none,print,error,warn,mess,out1,*out2,out3,out4,debug\n"
                         " -fp path    File path\n"
                         " -dp path    Raw data path\n"
                         " -cp path    Converted data path\n"
                         " -gp path    Gridded data path\n"
                         " -rp path    Raw files path\n"
                         " -ip path    Image file path\n"
                         " -wp path    Watch file data path\n"
                         " -tp path    Text file path\n"
                         " -mp path    Model file path\n"
                         " -sp path    Satellite file path\n"
                         " -nc type    Naming convention file name\n"
                         " -if type    Input data file type\n"
                         " -of type    Output file type\n"
                         " -pf param   File parameters: use,calc,over,app\n"
                         " -ou type    Type of output\n"
                         " -cu [hour]  Use current data file\n"
                         " -ho hour    Actual hour of the file\n"
                         " -nh hour[,step]  Number of hours to view\n"
                         " -ft time    Forecast time to be plotted or contoured\n"
                         " -va var     Variable to be plotted or contoured\n"
                         " -le level   Vertical level to be plotted or contoured\n"
                         " -mo model   Specific model to use\n"
                         " -pa param[,...]  Program parameters\n"
                         "Positional options...\n"
                         " file [file...]  Input file names\n";
  EXPECT_EQ(text, expected);
}

// An entry may span several lines. region and grid_domain share the region description, but only
// region adds a final line of choices. Positional entries start with their word instead of a dash.
TEST_F(Help, MultiLineEntries) {
  EXPECT_EQ(capture([] { RES_help_item(RES_region); }),
            " -re region or [proj],clat,clon[,nx,ny][,dx,dy]\n"
            "             Region to be used for plotting and gridding\n"
            "               region=predefined region:\n"
            "                  us,ne,at,se,mw,sp,nw,sw,etc\n"
            "               proj=projection, clat=central latitude, clon=central longitude,\n"
            "               nx,ny=number of gridpoints and dx,dy=grid spacing\n"
            "               us,ne,at,se,mw,sp,nw,sw,var\n");
  EXPECT_EQ(capture([] { RES_help_item(RES_grid_domain); }),
            " -gd region or [proj],clat,clon[,nx,ny][,dx,dy]\n"
            "             Grid domain\n"
            "               region=predefined region:\n"
            "                  us,ne,at,se,mw,sp,nw,sw,etc\n"
            "               proj=projection, clat=central latitude, clon=central longitude,\n"
            "               nx,ny=number of gridpoints and dx,dy=grid spacing\n");
  EXPECT_EQ(capture([] { RES_help_item(RES_object_param); }),
            " -oa smooth[,radinf,pass,conv,min]\n"
            "             Objective analysis parameters\n");
  EXPECT_EQ(capture([] {
              RES_help_item(RES_ingestor);
              RES_help_item(RES_inputg);
              RES_help_item(RES_command);
              RES_help_item(RES_values);
              RES_help_item(RES_table);
            }),
            " -di name    Ingestor type: vek,whole,split,ldm,none\n"
            " -in type    Type of input\n"
            " command     Commands to be run\n"
            " val1 val2 ...  Input values:\n"
            " -ta         Print a table\n");
}

// Each entry shows the option its row decodes (RES_inputg shares the text of RES_input), and
// positional entries show no option at all.
TEST_F(Help, EveryKeyWithARowHasAnEntryShowingItsOption) {
  // Starts at 1 because key 0 is RES_null. Each option must be followed by a space or a newline,
  // so a longer option beginning with the same letters cannot pass.
  for (int key = 1; key <= RES_sat_path; ++key) {
    SCOPED_TRACE(key);
    std::string text = capture([key] { RES_help_item(static_cast<res_type>(key)); });
    if (rowless(key)) {
      EXPECT_EQ(text, std::to_string(key) + "\n");
      continue;
    }
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.back(), '\n');
    RES_defobj row{};
    RES_enter(&row, static_cast<res_type>(key));
    // Positional rows have no option, so their entry must not begin with " -".
    if (!row.cmd) {
      EXPECT_NE(text[1], '-') << text;
    } else if (key != RES_inputg) {
      std::string option = " -" + std::string(row.cmd);
      EXPECT_EQ(text.substr(0, option.size()), option) << text;
      EXPECT_TRUE(text[option.size()] == ' ' || text[option.size()] == '\n') << text;
    }
  }
}

TEST_F(Help, NumbersOfKeysWithoutEntryIgnoreTheMessageLevel) {
  // With the message setting at 0, the keyed and positional entries print nothing. The numbers of
  // rowless keys still appear, keys first and then positional keys.
  MESS_set(0, 0);
  const res_type keys[] = {RES_help, RES_unit, RES_null};
  const res_type pos[] = {RES_age, RES_null};
  EXPECT_EQ(capture([&] { RES_help_print("vekfile", keys, pos); }), "103\n1\n");
}

}  // namespace
