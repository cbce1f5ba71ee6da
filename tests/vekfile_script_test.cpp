// Command-line tests of what scripts rely on: exit statuses with "status", strict refusals,
// write errors on standard output, JSON Lines and CSV records read back by real parsers,
// the iso/valid_iso/mtime/lag keywords, and the missing and dry words.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include "json_parser.h"

#include "test_util.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;

// Hourly surface files at 10 and 12 h of 2026-12-07 (11 h is missing), a daily, a monthly and
// a yearly type, and an empty defaults file; the reference time is 2026-12-07 14 h.
struct Data {
  // name_conv gives sfc a data template, a header template (seen as hdrfile) and a trailing 0. The
  // two existing files differ in size: "ten" is 3 bytes and "twelve" is 6, the size the JSON test
  // expects.
  TempDir dir;
  Data() {
    write_file(dir.file("name_conv"),
               "sfc     %Y%m%d%h_sao.dat   %Y%m%d%h_sao.hdr  0\n"
               "daily   %Y%m%d.dly\n"
               "monthly %Y%m.mon\n"
               "yearly  %Y.yr\n");
    write_file(dir.file(".vekdef"), "");
    write_file(dir.file("2026120710_sao.dat"), "ten");
    write_file(dir.file("2026120712_sao.dat"), "twelve");
  }
  bool has(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
  // Each call is a fresh run in the data directory; files it deletes stay deleted for later calls
  // on the same Data.
  RunResult run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) const {
    vektest::Run r;
    r.cwd = dir.path();
    r.args = std::move(args);
    r.env = std::move(env);
    // The current time is 2026-12-07 14:00 unless a row sets its own, as the invalid vekcurtime
    // row does.
    if (!r.env.count("vekcurtime")) r.env["vekcurtime"] = "202612071400";
    return r();
  }
};

/// Add parameter words; the last -pa on a command line wins, so they join an earlier one.
std::vector<std::string> plus(std::vector<std::string> args, const std::string& parameter) {
  // Only a -pa with a word after it is extended, the first one found: plus({"-pa","json"}, "dry")
  // gives {"-pa","json,dry"}. Otherwise "-pa" and the word are appended.
  for (size_t i = 0; i + 1 < args.size(); i++) {
    if (args[i] == "-pa") {
      args[i + 1] += "," + parameter;
      return args;
    }
  }
  args.push_back("-pa");
  args.push_back(parameter);
  return args;
}

// Called only by the record tests built under VEK_HAVE_JSON_PARSER. Line breaks are dropped, and a
// last line without '\n' is still kept.
[[maybe_unused]] std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The walk over 10, 11 and 12 h.
const std::vector<std::string> kWalk = {"-if", "sfc", "-cu", "#2026120712", "-nh", "-2"};

// "-nh -2" from 12 h goes back two hours, so the walk prints 10, 11 and 12 h, and 11 h does not
// exist.
std::vector<std::string> walk(std::vector<std::string> more) {
  std::vector<std::string> args = kWalk;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ExitStatus, TellsWhatHappenedOnlyWithTheStatusWord) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int plain;        // without "status"
    int with_status;  // with "status"
  };
  const Row rows[] = {
      {"every file exists", {"-if", "sfc", "-ou", "file,size", "2026120712_sao.dat"}, 0, 0},
      {"a file of the walk is missing", walk({"-ou", "file"}), 0, 1},
      {"exist hides the line but not the failure", plus(walk({"-ou", "file"}), "exist"), 0, 1},
      {"missing prints the missing line", plus(walk({"-ou", "file"}), "missing"), 0, 1},
      {"with rm a file that was not there is no failure", walk({"-ou", "file,rm"}), 0, 0},
      {"dry rm: a missing file is no failure either", plus(walk({"-ou", "rm"}), "dry"), 0, 0},
      {"la finds nothing", {"-if", "daily", "-cu", "la#3", "-ou", "file"}, 0, 1},
      {"a given name the template cannot read", {"-if", "sfc", "-ou", "file", "notadate"}, 0, 1},
      {"type with no line and no % field", {"-if", "nosuch", "-ou", "file", "x"}, 0, 2},
      {"no convention file", {"-if", "sfc", "-fp", "nodir", "-ou", "file", "x"}, 0, 2},
      {"a type that is a template itself",
       {"-if", "@%Y%m%d%h_sao.dat", "-cu", "#2026120712", "-ou", "file"},
       0,
       0},
      {"a strict refusal exits 2 either way", plus({"-ou", "szie", "x"}, "strict"), 2, 2},
  };
  // Each row is run without "status", where only a refusal fails, and then with it. With it, 1
  // marks a missing file, an empty "la" search or an unread name, and 2 marks a bad type or
  // convention file. With rm, or with dry, a missing file is not a failure.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Data d;
    EXPECT_EQ(d.run(row.args).status, row.plain);
    // A fresh Data, so files deleted by the first run (the rm row) are back for the second.
    Data again;
    EXPECT_EQ(again.run(plus(row.args, "status")).status, row.with_status);
  }
}

TEST(ExitStatus, ExistAndMissingSelectOppositeFiles) {
  Data d;
  // exist prints only the 10 h and 12 h files, yet the status is still 1 because 11 h is missing.
  RunResult exist = d.run(plus(walk({"-ou", "file"}), "exist,status"));
  EXPECT_EQ(exist.out, "2026120710_sao.dat\n2026120712_sao.dat\n");
  EXPECT_EQ(exist.status, 1);
  // The parameter word is accepted in capitals. Without "status", the missing 11 h file prints its
  // line and exits 0.
  RunResult missing = d.run(plus(walk({"-ou", "file,ex"}), "MISSING"));
  EXPECT_EQ(missing.out, "2026120711_sao.dat not found\n");
  EXPECT_EQ(missing.status, 0);
}

TEST(Strict, RefusesDoubtfulInputBeforeDoingAnything) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string err;
  };
  const Row rows[] = {
      {"unknown option",
       {"-ouput", "file", "x"},
       {},
       "vekfile: unknown option -ouput (did you mean -output?)\n"},
      {"unknown option close to a short one",
       {"-iff", "sfc", "x"},
       {},
       "vekfile: unknown option -iff (did you mean -if?)\n"},
      {"unknown option far from every name",
       {"-zzzzzz", "x"},
       {},
       "vekfile: unknown option -zzzzzz\n"},
      {"output word that is no keyword and no template",
       {"-ou", "file,szie", "x"},
       {},
       "vekfile: unknown output word szie (did you mean size?)\n"},
      {"parameter word",
       {"-pa", "stauts", "x"},
       {},
       "vekfile: unknown parameter word stauts (did you mean status?)\n"},
      {"type matching no line",
       {"-if", "nosuch", "x"},
       {},
       "vekfile: in_file type matches no line of the convention file: nosuch\n"},
      {"type matching a line only partly",
       {"-if", "sfcc", "x"},
       {},
       "vekfile: in_file type matches a convention type only partly: sfcc (did you mean sfc?)\n"},
      {"31 February in a given name",
       {"-if", "sfc", "2026023112_sao.dat"},
       {},
       "vekfile: date read from the given name (day out of range): 2026023112_sao.dat\n"},
      {"hour 25 in a given name",
       {"-if", "sfc", "2026120725_sao.dat"},
       {},
       "vekfile: date read from the given name (hour out of range): 2026120725_sao.dat\n"},
      {"month 13 in a date suffix",
       {"-if", "none", "obs.dat#202613"},
       {},
       "vekfile: date suffix (month out of range): 202613\n"},
      {"unreadable date suffix",
       {"-if", "none", "obs.dat#abc"},
       {},
       "vekfile: date suffix (cannot be read as YYYY[MM[DD[HH[MM]]]]): abc\n"},
      {"unreadable #date request",
       {"-if", "sfc", "-cu", "#2026x"},
       {},
       "vekfile: current time (cannot be read as YYYY[MM[DD[HH[MM]]]]): 2026x\n"},
      {"vekcurtime out of range",
       {"-if", "sfc", "-cu", "cu"},
       {{"vekcurtime", "202612072500"}},
       "vekfile: vekcurtime (hour out of range): 202612072500\n"},
      {"named defaults file missing",
       {"x"},
       {{"vekdefault", ".vekdef:nothere:+tag"}},
       "vekfile: cannot read defaults file nothere\n"},
      {"defaults file named with -df",
       {"-df", "gone.def", "x"},
       {},
       "vekfile: cannot read defaults file gone.def\n"},
      {"message setting word",
       {"-me", "print,wran", "x"},
       {},
       "vekfile: unknown message setting wran (did you mean warn?)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Data d;
    // With "strict", each doubtful input is refused: one message, no output and status 2.
    RunResult r = d.run(plus(row.args, "strict"), row.env);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    // Without the word, the same input runs (whatever it prints) and is not refused.
    RunResult lax = d.run(row.args, row.env);
    // Without strict, no suggestion is printed and the run exits 0.
    EXPECT_EQ(lax.err.find("did you mean"), std::string::npos);
    EXPECT_EQ(lax.status, 0);
  }
}

TEST(Strict, ListsEveryProblemAndDeletesNothing) {
  Data d;
  // All three problems are reported in one run: the option first, then the parameter word, then
  // the output word. "dyr" is not read as "dry", so only the refusal keeps rm from deleting.
  RunResult r = d.run(plus(walk({"-ouput", "x", "-ou", "file,rm,szie"}), "strict,dyr"));
  EXPECT_EQ(r.err,
            "vekfile: unknown option -ouput (did you mean -output?)\n"
            "vekfile: unknown parameter word dyr (did you mean dry?)\n"
            "vekfile: unknown output word szie (did you mean size?)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 2);
  // Both existing files survive, which proves the refusal came before any deletion.
  EXPECT_TRUE(d.has("2026120710_sao.dat"));
  EXPECT_TRUE(d.has("2026120712_sao.dat"));
}

TEST(Strict, AcceptsSoundInput) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const Row rows[] = {
      {"keywords, prefixes and a label template",
       {"-if", "sfc", "-ou", "file,exists,seqnum,%y", "-me", "print,+warn,-out2",
        "2026120712_sao.dat"},
       "2026120712_sao.dat exist 202612071200 26\n"},
      {"an option read by a %{name} field of the template",
       {"-if", "@%{member}_%Y%m%d%h.dat", "-member", "m3", "-cu", "#2026120712"},
       "m3_2026120712.dat\n"},
      {"type with an extension after a partial match",
       {"-if", "sfc_x", "-ou", "file", "2026120712_sao.dat"},
       "2026120712_sao.dat\n"},
      {"29 February of a leap year and the tz word",
       {"-if", "daily", "-pa", "tz=EST", "20280229.dly"},
       "20280229.dly\n"},
  };
  // Sound input passes strict with no message. This covers prefixed message words, an option read
  // by a %{name} field, a type with a suffix after a partial match and 29 February 2028.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Data d;
    RunResult r = d.run(plus(row.args, "strict"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.status, 0);
  }
}

// ---- Write errors

enum class Out { kDevFull, kClosed, kBrokenPipe, kBrokenPipeIgnored };

/// Run the program with standard output sent somewhere that cannot take it.
RunResult run_with_output(const Data& d, Out where, std::vector<std::string> args) {
  TempDir io;
  const std::string err_path = io.file("err");
  int fds[2] = {-1, -1};
  // A pipe is made only for the two pipe cases; if it fails, an empty result is returned.
  if (where == Out::kBrokenPipe || where == Out::kBrokenPipeIgnored) {
    if (pipe(fds) != 0) return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(d.dir.path().c_str()) != 0) _exit(126);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    switch (where) {
      case Out::kDevFull:
        // Writes to /dev/full fail with "No space left on device".
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
      case Out::kClosed:
        // With descriptor 1 closed, writes fail with "Bad file descriptor".
        close(1);
        break;
      case Out::kBrokenPipe:
      case Out::kBrokenPipeIgnored:
        // The child keeps the write end only as descriptor 1. SIGPIPE is set to default or to
        // ignored before execve, and an ignored signal stays ignored in the new program.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        signal(SIGPIPE, where == Out::kBrokenPipe ? SIG_DFL : SIG_IGN);
        break;
    }
    std::vector<char*> argv{const_cast<char*>(VEKFILE_BIN)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string env_curtime = "vekcurtime=202612071400", env_def = "vekdefault=.vekdef";
    // Only the current time and the defaults file are set; PATH and HOME are absent.
    char* envp[] = {env_curtime.data(), env_def.data(), nullptr};
    execve(VEKFILE_BIN, argv.data(), envp);
    _exit(127);
  }
  if (fds[0] >= 0) {
    // The parent's write end is closed too, so once the child's write end is the only one left, no
    // reader remains.
    close(fds[0]);  // nobody reads: the first write that reaches the pipe breaks it
    close(fds[1]);
  }
  RunResult r;
  int st = 0;
  waitpid(pid, &st, 0);
  // Same mapping as 128 plus the signal number for a death by signal; standard output is not
  // captured.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.err = vektest::read_file(err_path);
  return r;
}

TEST(WriteErrors, LostResultsFailWhileABrokenPipeEndsQuietly) {
  struct Row {
    const char* name;
    Out where;
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  // 20,000 names fill the output buffer several times over; one name is flushed only at exit.
  const std::vector<std::string> many = {"-if", "sfc", "-cu", "#2026120712", "-nh", "20000"};
  const std::vector<std::string> one = {"-if", "sfc", "-cu", "#2026120712"};
  // A full disk or a closed output gives one message and status 1, even with "status,json". A
  // broken pipe ends with no message and the status of a death by SIGPIPE, even when SIGPIPE was
  // ignored at the start.
  const Row rows[] = {
      {"full disk during the walk", Out::kDevFull, many,
       "vekfile: write error: No space left on device\n", 1},
      {"full disk at the final flush", Out::kDevFull, one,
       "vekfile: write error: No space left on device\n", 1},
      {"full disk with -pa status and json", Out::kDevFull, plus(one, "status,json"),
       "vekfile: write error: No space left on device\n", 1},
      {"closed standard output", Out::kClosed, one, "vekfile: write error: Bad file descriptor\n",
       1},
      {"broken pipe", Out::kBrokenPipe, many, "", 128 + SIGPIPE},
      {"broken pipe with SIGPIPE ignored", Out::kBrokenPipeIgnored, many, "", 128 + SIGPIPE},
  };
  // One Data is shared, since none of these runs deletes a file.
  Data d;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult r = run_with_output(d, row.where, row.args);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
  }
}

TEST(WriteErrors, NothingToWriteOnAClosedOutputIsNoError) {
  Data d;
  // With exist, the missing 11 h file writes no line, so no write ever reaches the closed output
  // and the run must succeed.
  RunResult r =
      run_with_output(d, Out::kClosed, plus({"-if", "sfc", "-cu", "#2026120711"}, "exist"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// ---- Records

// Names that break naive JSON and CSV writers (a line break cannot be in a given name: it
// separates the names; the label templates below carry one).
const std::vector<std::string> kHostileNames = {
    "plain.dat",       "with space.dat",    "quote\"d.dat",    "back\\slash.dat",
    "comma,semi;.dat", "cr\rret.dat",       "tab\t.dat",       "bell\a.dat",
    "{brace}.dat",     "utf8-\xc3\xa9.dat", "latin1-\xe9.dat",
};

#if VEK_HAVE_JSON_PARSER
using nlohmann::json;

TEST(Records, JsonLinesParseWithARealParserWhateverTheNames) {
  Data d;
  // The last output word is a label template holding a line break and a quote, and it becomes a
  // key as written. Repeated file items get the keys file_2 and file_3.
  std::vector<std::string> args = {"-if", "none", "-ou", "file,ex,size,FILE,file,two\nlines\"",
                                   "-pa", "json"};
  for (const std::string& name : kHostileNames) {
    write_file(d.dir.file(name), "abc");
    args.push_back(name);
  }
  args.push_back("not-there.dat");
  RunResult r = d.run(args);
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> lines = lines_of(r.out);
  // One JSON line for each name, plus one for not-there.dat.
  ASSERT_EQ(lines.size(), kHostileNames.size() + 1);
  for (size_t i = 0; i < lines.size(); i++) {
    SCOPED_TRACE(lines[i]);
    json rec = json::parse(lines[i]);
    ASSERT_TRUE(rec.is_object());
    std::vector<std::string> keys;
    for (auto& [k, v] : rec.items()) keys.push_back(k);
    // nlohmann orders keys; the set of keys is what counts here, the order is checked below.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"ex", "file", "file_2", "file_3", "size", "two\nlines\""}));
    EXPECT_EQ(rec["two\nlines\""], "two\nlines\"");
    // The missing file gets ex false and a null size.
    if (i == kHostileNames.size()) {
      EXPECT_EQ(rec["file"], "not-there.dat");
      EXPECT_EQ(rec["ex"], false);
      EXPECT_TRUE(rec["size"].is_null());
      continue;
    }
    const std::string& name = kHostileNames[i];
    // A byte that is not UTF-8 comes back as the Latin-1 character of the same number.
    const std::string expected =
        name == "latin1-\xe9.dat" ? std::string("latin1-\xc3\xa9.dat") : name;
    EXPECT_EQ(rec["file"], expected);
    EXPECT_EQ(rec["file_3"], expected);
    EXPECT_EQ(rec["ex"], true);
    EXPECT_EQ(rec["size"], 3);
  }
  // The raw first line keeps the output order, file, ex, size, then file_2, which the parser's own
  // key order cannot show.
  EXPECT_EQ(lines[0].rfind("{\"file\":\"plain.dat\",\"ex\":true,\"size\":3,\"file_2\":", 0), 0u);
}

TEST(Records, JsonValuesHaveTheirTypes) {
  Data d;
  // "-ft 6" moves valid_iso from 12 h to 18 h, while iso stays at 12 h. With dry, rm only reports
  // "would remove".
  RunResult r = d.run(plus({"-if", "sfc", "-cu", "#2026120712", "-ft", "6", "-ou",
                            "year,mon,day,hour,size,time,sdiff,diff,mdiff,hdiff,ddiff,ex,"
                            "hdrfile,prev,next,date,month,%y-%m,iso,valid_iso,rm"},
                           "json,dry"));
  ASSERT_EQ(r.status, 0);
  json rec = json::parse(r.out);
  struct Row {
    const char* key;
    json expected;
  };
  // time 1796644800 is 2026-12-07 12:00:00 UTC; it equals the mtime used below (1796650205) minus
  // its lag of 5405 s. The numbers stay numbers, and the words and labels stay strings.
  const Row rows[] = {
      {"year", 2026},
      {"mon", 12},
      {"day", 7},
      {"hour", 12},
      {"size", 6},
      {"time", 1796644800},
      {"ex", true},
      {"hdrfile", "2026120712_sao.hdr"},
      {"prev", "2026120711_sao.dat"},
      {"next", "2026120713_sao.dat"},
      {"date", "1200Z  7 DEC 26"},
      {"month", "DEC"},
      {"%y-%m", "26-12"},
      {"iso", "2026-12-07T12:00:00Z"},
      {"valid_iso", "2026-12-07T18:00:00Z"},
      {"rm", "would remove"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(rec[row.key], row.expected);
  }
  // The ages follow the real clock: only their kind of number is fixed.
  EXPECT_TRUE(rec["sdiff"].is_number_integer());
  EXPECT_TRUE(rec["diff"].is_number_integer());
  for (const char* key : {"mdiff", "hdiff", "ddiff"})
    EXPECT_TRUE(rec[key].is_number_float()) << key;
  // The dry run left the file in place.
  EXPECT_TRUE(d.has("2026120712_sao.dat"));
}

TEST(Records, JsonNullForItemsWithoutAValue) {
  Data d;
  // "x" gives no date and no file, so every item, numbers included, is null rather than an empty
  // string or -1.
  RunResult r =
      d.run(plus({"-if", "daily", "-ou", "year,hour,hdrfile,size,mtime,lag,iso", "x"}, "json"));
  ASSERT_EQ(r.status, 0);
  json rec = json::parse(r.out);
  for (const char* key : {"year", "hour", "hdrfile", "size", "mtime", "lag", "iso"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(rec[key].is_null());
  }
}

/// Read CSV text with Python's csv module; returns its rows as JSON.
json read_csv(const std::string& text) {
  TempDir io;
  write_file(io.file("in.csv"), text);
  // newline="" lets the reader keep a line break inside a quoted field.
  const std::string command =
      "python3 -c 'import csv,json,sys; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")))))' " +
      io.file("in.csv") + " > " + io.file("out.json");
  // If python3 fails, a null json is returned, and the caller's is_array assertion then fails.
  if (std::system(command.c_str()) != 0) return json();
  return json::parse(vektest::read_file(io.file("out.json")));
}

TEST(Records, CsvReadsBackWithARealCsvReader) {
  Data d;
  // Bytes that are not UTF-8 pass through CSV as they are; the reader here takes UTF-8.
  std::vector<std::string> names(kHostileNames.begin(), kHostileNames.end() - 1);
  // "File" becomes file_2 in the header, and the label template with a line break and a quote is a
  // header field too.
  std::vector<std::string> args = {"-if", "none", "-ou", "file,ex,size,File,a\nb\"c", "-pa", "csv"};
  for (const std::string& name : names) {
    write_file(d.dir.file(name), "abcd");
    args.push_back(name);
  }
  args.push_back("gone");
  RunResult r = d.run(args);
  ASSERT_EQ(r.status, 0);
  json rows = read_csv(r.out);
  ASSERT_TRUE(rows.is_array());
  // One header row, one row for each name, and one row for "gone".
  ASSERT_EQ(rows.size(), names.size() + 2);
  EXPECT_EQ(rows[0], json({"file", "ex", "size", "file_2", "a\nb\"c"}));
  for (size_t i = 0; i < names.size(); i++) {
    SCOPED_TRACE(names[i]);
    // In CSV, ex is the words "exist" or "not found", and size is the text "4" for "abcd".
    EXPECT_EQ(rows[i + 1], json({names[i], "exist", "4", names[i], "a\nb\"c"}));
  }
  // The size of a missing file has no value: an empty field.
  EXPECT_EQ(rows.back(), json({"gone", "not found", "", "gone", "a\nb\"c"}));
}
#else
TEST(Records, ReadBackByRealParsers) { GTEST_SKIP() << VEK_JSON_PARSER_MISSING; }
#endif

// ---- Dates and times of the file

TEST(FileTimes, IsoFormsModificationTimeAndLag) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  // iso follows the template's precision: minutes, a day, a month or a year. "-ft 36" from 12 h
  // reaches 2026-12-09 00:00, and "-ft 24" from 31 December reaches 2027-01-01. Items without a
  // value print empty fields. A missing file shows size -1, and the year after iso still prints
  // -9999.
  const Row rows[] = {
      {"hourly",
       {"-if", "sfc", "-ou", "iso,valid_iso", "2026120712_sao.dat"},
       "2026-12-07T12:00:00Z 2026-12-07T12:00:00Z\n"},
      {"forecast hours",
       {"-if", "sfc", "-ft", "36", "-ou", "iso,valid_iso", "2026120712_sao.dat"},
       "2026-12-07T12:00:00Z 2026-12-09T00:00:00Z\n"},
      {"minutes",
       {"-if", "@%Y%m%d%h%n.x", "-ou", "iso", "202612071245.x"},
       "2026-12-07T12:45:00Z\n"},
      {"daily",
       {"-if", "daily", "-ft", "24", "-ou", "iso,valid_iso", "20261231.dly"},
       "2026-12-31 2027-01-01\n"},
      {"monthly", {"-if", "monthly", "-ou", "iso", "202612.mon"}, "2026-12\n"},
      {"yearly", {"-if", "yearly", "-ou", "iso", "2026.yr"}, "2026\n"},
      {"no date", {"-if", "none", "-ou", "file,iso,lag,mtime", "x"}, "x   \n"},
      {"mtime and lag of a file",
       {"-if", "sfc", "-ou", "mtime,lag", "2026120712_sao.dat"},
       "2026-12-07T13:30:05Z 5405\n"},
      {"missing file",
       {"-if", "sfc", "-ou", "size,mtime,lag,ex", "2026120711_sao.dat"},
       "-1   not found\n"},
      {"iso keeps the date for later items", {"-if", "none", "-ou", "iso,year", "x"}, " -9999\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Data d;
    // 2026-12-07 13:30:05 UTC: the data arrived 1 h 30 min 5 s after its date.
    const timeval times[2] = {{1796650205, 0}, {1796650205, 0}};
    // Sets both access and modification time to 1796650205 (13:30:05) before every run, on a fresh
    // Data.
    ASSERT_EQ(utimes(d.dir.file("2026120712_sao.dat").c_str(), times), 0);
    RunResult r = d.run(row.args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(Dry, RmDeletesNothingAndSaysWhatItWouldDo) {
  Data d;
  // Under dry, rm prints "would remove" for the existing files. The missing 11 h file prints "not
  // found" for both rm and ex, and even with status the run exits 0.
  RunResult r = d.run(plus(walk({"-ou", "file,rm,ex"}), "dry,status"));
  EXPECT_EQ(r.out,
            "2026120710_sao.dat would remove exist\n"
            "2026120711_sao.dat not found not found\n"
            "2026120712_sao.dat would remove exist\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(d.has("2026120710_sao.dat"));
  EXPECT_TRUE(d.has("2026120712_sao.dat"));
  // Without "dry" the same walk removes them.
  RunResult real = d.run(walk({"-ou", "file,rm"}));
  EXPECT_EQ(
      real.out,
      "2026120710_sao.dat removed\n2026120711_sao.dat not found\n2026120712_sao.dat removed\n");
  EXPECT_FALSE(d.has("2026120710_sao.dat"));
}

}  // namespace
