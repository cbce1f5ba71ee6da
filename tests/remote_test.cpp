// Tests of remote archives: recognising and mapping remote names, probing them against a
// local HTTP server (tests/remote_server.py on 127.0.0.1) with faults injected per path, and
// the program's lines, messages and latest-file search on remote trees.
#include "remote.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <utime.h>

#include <chrono>
#include <thread>

#include "params.h"
#include "test_util.h"
#include "vek/vek.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;

// The time every served file carries: 2024-03-05 12:00:00 UTC.
constexpr long kServedTime = 1709640000;

RunResult run_vekfile(const TempDir& cwd, const std::vector<std::string>& args,
                      std::map<std::string, std::string> env = {}) {
  vektest::Run run;
  run.args = args;
  run.cwd = cwd.path();
  env["vekcurtime"] = "202403051400";
  run.env = env;
  return run();
}

/// The test server on a free port of 127.0.0.1, serving `root` with the given faults, stopped
/// at the end of the scope.
class Server {
 public:
  Server(const std::string& root, const std::string& faults) {
    write_file(dir_.file("faults"), faults);
    const std::string script = std::string(VEK_SOURCE_DIR) + "/tests/remote_server.py";
    const std::string port = dir_.file("port"), faults_file = dir_.file("faults");
    log_ = dir_.file("log");
    pid_ = fork();
    if (pid_ == 0) {
      execlp("python3", "python3", script.c_str(), root.c_str(), port.c_str(), log_.c_str(),
             faults_file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && port_.empty(); ++i) {
      port_ = vektest::read_file(port);
      if (port_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool up() const { return !port_.empty(); }
  std::string url() const { return "http://127.0.0.1:" + port_; }
  /// The requests so far, "METHOD HOST PATH RANGE" each.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::istringstream in(vektest::read_file(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  /// The requests without the host, "METHOD PATH RANGE".
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const std::string& line : requests()) {
      std::istringstream words(line);
      std::string method, host, path, range;
      words >> method >> host >> path >> range;
      out.push_back(method + " " + path + " " + range);
    }
    return out;
  }

 private:
  TempDir dir_;
  std::string log_;
  std::string port_;
  pid_t pid_ = -1;
};

/// A served file of `size` bytes with the fixed modification time.
void serve(const TempDir& root, const std::string& path, size_t size) {
  vektest::write_sized_file(root.file(path), size);
  struct utimbuf times = {kServedTime, kServedTime};
  utime(root.file(path).c_str(), &times);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Names

TEST(RemoteNames, RecognisesTheFourSchemesOnly) {
  struct Row {
    const char* name;
    bool remote;
  };
  const Row rows[] = {
      {"http://host/x", true},
      {"HTTPS://host/x", true},
      {"s3://bucket/key", true},
      {"gs://bucket/key", true},
      {"Gs://b/k", true},
      {"http:/host/x", false},
      {"httpx://host", false},
      {"ftp://host/x", false},
      {"/data/http://x", false},
      {"s3:/bucket", false},
      {"", false},
      {"sfc.dat", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(REMOTE_is_url(row.name), row.remote);
  }
  EXPECT_FALSE(REMOTE_is_url(nullptr));
}

TEST(RemoteNames, MapsObjectStoreNamesToTheirServices) {
  vektest::EnvOverride no_test_host("vekobjecthost", std::nullopt);
  struct Row {
    const char* name;
    const char* url;
  };
  const Row rows[] = {
      {"s3://noaa-gfs/gfs.20240305/12/f000",
       "https://noaa-gfs.s3.amazonaws.com/gfs.20240305/12/f000"},
      {"gs://gfs-data/a/b.grb", "https://storage.googleapis.com/gfs-data/a/b.grb"},
      {"S3://bucket", "https://bucket.s3.amazonaws.com/"},
      {"https://host/a/b", "https://host/a/b"},
      {"http://u:p@host/a", "http://u:p@host/a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string host = "left over";
    EXPECT_EQ(REMOTE_request_url(row.name, &host), row.url);
    EXPECT_EQ(host, "");
  }
}

TEST(RemoteNames, TestHostReceivesObjectStoreRequestsWithTheServiceHost) {
  vektest::EnvOverride test_host("vekobjecthost", "http://127.0.0.1:9/");
  struct Row {
    const char* name;
    const char* url;
    const char* host;
  };
  const Row rows[] = {
      {"s3://bucket/d/f.grb", "http://127.0.0.1:9/d/f.grb", "bucket.s3.amazonaws.com"},
      {"gs://bucket/d/f.grb", "http://127.0.0.1:9/bucket/d/f.grb", "storage.googleapis.com"},
      {"https://host/d", "https://host/d", ""},  // only object-store names are sent there
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string host;
    EXPECT_EQ(REMOTE_request_url(row.name, &host), row.url);
    EXPECT_EQ(host, row.host);
  }
}

TEST(RemoteNames, DisplayDropsUserAndPassword) {
  struct Row {
    const char* name;
    const char* shown;
  };
  const Row rows[] = {
      {"https://user:secret@host/a/b", "https://host/a/b"},
      {"http://user@host:8080/x", "http://host:8080/x"},
      {"http://a:b@c@host", "http://host"},  // the last '@' ends the user part
      {"https://host/path/with@sign", "https://host/path/with@sign"},  // an '@' after the host
      {"https://host?q=a@b", "https://host?q=a@b"},
      {"s3://bucket/key", "s3://bucket/key"},
      {"plain@name", "plain@name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(REMOTE_display(row.name), row.shown);
  }
}

TEST(RemoteNames, PathHelpersNeverTreatAUrlAsALocalPath) {
  char out[FILE_NAME_LEN];
  EXPECT_EQ(FILE_fullpath("https://host/x"), 1);
  EXPECT_STREQ(FILE_add_path("/data", "https://host/x", out), "https://host/x");
  EXPECT_STREQ(FILE_add_path("https://host/archive", "f.grb", out), "https://host/archive/f.grb");
  EXPECT_EQ(FILE_is_dir("http://host/"), 0);
  errno = 0;
  EXPECT_EQ(FILE_delete("https://host/x"), -1);
  EXPECT_EQ(errno, EPERM);
  // Opening for writing would otherwise make a local directory "http:".
  EXPECT_EQ(FILE_open("http://host/dir/file", "w"), nullptr);
  EXPECT_EQ(FILE_open("gs://bucket/file", "r"), nullptr);
  EXPECT_FALSE(std::filesystem::exists("http:"));
}

// ---- Probes against the server

// Tests that need the HTTP library: skipped in a build without it. A proxy of the machine
// never sees the requests to the test server.
class WithSupport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!REMOTE_built_in()) GTEST_SKIP() << "built without remote archive support";
  }
  vektest::EnvOverride no_proxy_{"no_proxy", "*"};
};
class RemoteProbe : public WithSupport {};
class RemoteProgram : public WithSupport {};

struct ProbeCase {
  const char* path;  // what is asked for; each case has paths of its own
  bool found;
  long size;
  std::vector<std::string> requests;  // "METHOD PATH RANGE" in order
};

TEST_F(RemoteProbe, AnswersAndFaultsGiveTheRightResultWithOnlyHeadAndRangedGet) {
  TempDir root;
  for (const char* path : {"found", "gone", "h405", "h501", "t429", "t500x3", "t500x4", "drop"})
    serve(root, path, 1234);
  Server server(root.path(),
                "/gone status 410\n/h405 nohead 405\n/h501 nohead 501\n/t429 fail 1 429 0\n"
                "/t500x3 fail 3 500\n/t500x4 fail 4 500\n/drop drop 1\n"
                "/r1 redirect /r2\n/r2 redirect /r3\n/r3 redirect /found\n/loop redirect /loop\n");
  ASSERT_TRUE(server.up());
  const std::vector<ProbeCase> cases = {
      {"/found", true, 1234, {"HEAD /found -"}},
      {"/none", false, -1, {"HEAD /none -"}},
      {"/gone", false, -1, {"HEAD /gone -"}},
      {"/h405", true, 1234, {"HEAD /h405 -", "GET /h405 bytes=0-0"}},
      {"/h501", true, 1234, {"HEAD /h501 -", "GET /h501 bytes=0-0"}},
      {"/t429", true, 1234, {"HEAD /t429 -", "HEAD /t429 -"}},
      {"/t500x3", true, 1234, std::vector<std::string>(4, "HEAD /t500x3 -")},
      {"/t500x4", false, -1, std::vector<std::string>(4, "HEAD /t500x4 -")},
      {"/drop", true, 1234, {"HEAD /drop -", "HEAD /drop -"}},
      {"/r1", true, 1234, {"HEAD /r1 -", "HEAD /r2 -", "HEAD /r3 -", "HEAD /found -"}},
      {"/loop", false, -1, std::vector<std::string>(6, "HEAD /loop -")},
  };
  size_t seen = 0;
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.path);
    REMOTE_reset();
    const std::string url = server.url() + c.path;
    vektest::Captured out = vektest::capture([&] {
      RemoteInfo info = REMOTE_stat(url.c_str());
      EXPECT_EQ(info.found, c.found);
      EXPECT_EQ(info.size, c.size);
      EXPECT_EQ(info.mtime, c.found ? kServedTime : -1);
    });
    std::vector<std::string> requests = server.paths();
    requests.erase(requests.begin(), requests.begin() + static_cast<long>(seen));
    seen += requests.size();
    EXPECT_EQ(requests, c.requests);
  }
  STATUS_reset();
  REMOTE_reset();
}

TEST_F(RemoteProbe, RetryAfterIsWaitedFor) {
  TempDir root;
  serve(root, "a", 10);
  Server server(root.path(), "/a fail 1 429 1\n");
  ASSERT_TRUE(server.up());
  REMOTE_reset();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(REMOTE_stat((server.url() + "/a").c_str()).found);
  // The back-off alone is at most 0.2 s before the first retry.
  EXPECT_GE(seconds_since(start), 0.9);
  REMOTE_reset();
}

TEST_F(RemoteProbe, ProbesRunConcurrentlyAndEachNameOnce) {
  TempDir root;
  std::vector<std::string> names;
  Server server(root.path(), "* latency 250\n");
  ASSERT_TRUE(server.up());
  for (int i = 0; i < 16; ++i) {
    serve(root, "f" + std::to_string(i), static_cast<size_t>(i + 1));
    names.push_back(server.url() + "/f" + std::to_string(i));
  }
  names.push_back(names.front());  // asked for twice, probed once
  REMOTE_reset();
  REMOTE_configure(8, 30);
  const auto start = std::chrono::steady_clock::now();
  REMOTE_prefetch(names);
  const double took = seconds_since(start);
  // Two rounds of 8; one at a time would take 16 answers of 0.25 s.
  EXPECT_LT(took, 1.5);
  EXPECT_EQ(server.requests().size(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(REMOTE_known(names[i]));
    EXPECT_EQ(REMOTE_stat(names[i].c_str()).size, i + 1);
  }
  EXPECT_EQ(server.requests().size(), 16u);  // read from what was kept
  REMOTE_reset();
}

TEST_F(RemoteProbe, ARequestSlowerThanTheTimeoutFailsAfterFourAttempts) {
  TempDir root;
  serve(root, "slow", 10);
  Server server(root.path(), "/slow latency 3000\n");
  ASSERT_TRUE(server.up());
  REMOTE_reset();
  REMOTE_configure(8, 0.2);
  const std::string url = server.url() + "/slow";
  vektest::Captured out = vektest::capture([&] { EXPECT_FALSE(REMOTE_stat(url.c_str()).found); });
  EXPECT_EQ(out.err, "vekfile: " + url + ": timed out (4 attempts), taken as not found\n");
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(STATUS_noted(STATUS_FAILURE), 1);
  STATUS_reset();
  REMOTE_reset();
}

// ---- The program

// "URL" in an argument or an expected text stands for the server's address.
std::string with_url(std::string text, const std::string& url) {
  for (size_t at; (at = text.find("URL")) != std::string::npos;) text.replace(at, 3, url);
  return text;
}

// The served tree of the command-line cases: hourly files of 2024-03-05, 10 h missing.
void serve_tree(const TempDir& root) {
  serve(root, "d/2024030512.grb", 300);
  serve(root, "d/2024030511.grb", 200);
  serve(root, "d/2024030509.grb", 100);
  serve(root, "d/2024030508.grb", 3);  // below the convention's minimum of 5
}

const char* kConv = "grb %D/%Y%m%d%h.grb - 5\n";

// Run each case against one server holding the tree and `faults`.
void check_cli(const std::string& faults, const std::vector<vektest::CliCase>& cases) {
  TempDir root;
  serve_tree(root);
  for (const char* path : {"h405", "t429", "t500x3", "t500x9", "drop", "slow", "p403", "p401"})
    serve(root, path, 50);
  Server server(root.path(), faults);
  ASSERT_TRUE(server.up());
  vektest::check_cli_cases(
      cases,
      {.env = {{"vekcurtime", "202403051400"}},
       .prepare = [](const TempDir& cwd) { write_file(cwd.file("name_conv"), kConv); },
       .expand = [&server](const std::string& text) { return with_url(text, server.url()); }});
}

TEST_F(RemoteProgram, LinesOfGivenUrlsForEachAnswer) {
  check_cli(
      "/d/2024030512.grb latency 400\n/d/2024030510.grb latency 200\n/p403 status 403\n"
      "/p401 status 401\n/h405 nohead 405\n/t429 fail 1 429 0\n/t500x3 fail 3 500\n"
      "/t500x9 fail 9 500\n/r1 redirect /r2\n/r2 redirect /d/2024030511.grb\n"
      "/loop redirect /loop\n/slow latency 3000\n/drop drop 1\n",
      {
          {.name = "found and missing, in walk order whatever the answers' order",
           .args = {"-ou", "file,ex,size", "URL/d/2024030512.grb", "URL/d/2024030510.grb",
                    "URL/d/2024030511.grb"},
           .out = "URL/d/2024030512.grb exist 300\nURL/d/2024030510.grb not found -1\n"
                  "URL/d/2024030511.grb exist 200\n",
           .err = ""},
          {.name = "403 warned once, naming the first in walk order",
           .args = {"-ou", "ex", "URL/d/2024030512.grb", "URL/p403", "URL/p401"},
           .out = "exist\nnot found\nnot found\n",
           .err =
               "vekfile: URL/p403: HTTP 403 (access denied), taken as not found; private files and "
               "some stores' missing files answer so\n"},
          {.name = "405 on HEAD",
           .args = {"-ou", "ex,size", "URL/h405"},
           .out = "exist 50\n",
           .err = ""},
          {.name = "429 then success",
           .args = {"-ou", "ex", "URL/t429"},
           .out = "exist\n",
           .err = ""},
          {.name = "500 three times then success",
           .args = {"-ou", "ex", "URL/t500x3"},
           .out = "exist\n",
           .err = ""},
          {.name = "500 every time: reported once",
           .args = {"-ou", "file,ex", "URL/t500x9"},
           .out = "URL/t500x9 not found\n",
           .err = "vekfile: URL/t500x9: HTTP 500 (4 attempts), taken as not found\n"},
          {.name = "redirect chain",
           .args = {"-ou", "ex,size", "URL/r1"},
           .out = "exist 200\n",
           .err = ""},
          {.name = "redirect loop",
           .args = {"-ou", "ex", "URL/loop"},
           .out = "not found\n",
           .err = "vekfile: URL/loop: more than 5 redirects (1 attempt), taken as not found\n"},
          {.name = "slower than the time-out",
           .args = {"-pa", "timeout=0.2", "-ou", "ex", "URL/slow"},
           .out = "not found\n",
           .err = "vekfile: URL/slow: timed out (4 attempts), taken as not found\n"},
          {.name = "latency within the time-out",
           .args = {"-pa", "timeout=2", "-ou", "ex", "URL/d/2024030512.grb"},
           .out = "exist\n",
           .err = ""},
          {.name = "dropped connection",
           .args = {"-ou", "ex", "URL/drop"},
           .out = "exist\n",
           .err = ""},
          {.name = "exist parameter prints only what is there",
           .args = {"-pa", "exist", "URL/d/2024030510.grb", "URL/d/2024030511.grb"},
           .out = "URL/d/2024030511.grb\n",
           .err = ""},
          {.name = "status: a missing file gives 1",
           .args = {"-pa", "status", "-ou", "ex", "URL/d/2024030512.grb", "URL/d/2024030510.grb"},
           .out = "exist\nnot found\n",
           .err = "",
           .status = 1},
          {.name = "status: all there gives 0",
           .args = {"-pa", "status", "-ou", "ex,size", "URL/d/2024030512.grb"},
           .out = "exist 300\n",
           .err = "",
           .status = 0},
          {.name = "status: a failed probe gives 1",
           .args = {"-pa", "status", "-ou", "ex", "URL/t500x9"},
           .out = "not found\n",
           .err = "vekfile: URL/t500x9: HTTP 500 (4 attempts), taken as not found\n",
           .status = 1},
          {.name = "time and lag from Last-Modified",
           .args = {"-if", "grb", "-dp", "URL/d", "-cu", "#2024030512", "-ou", "file,mtime,lag"},
           .out = "URL/d/2024030512.grb 2024-03-05T12:00:00Z 0\n",
           .err = ""},
          {.name = "records",
           .args = {"-pa", "json", "-ou", "file,ex,size", "URL/d/2024030512.grb",
                    "URL/d/2024030510.grb"},
           .out = "{\"file\":\"URL/d/2024030512.grb\",\"ex\":true,\"size\":300}\n"
                  "{\"file\":\"URL/d/2024030510.grb\",\"ex\":false,\"size\":null}\n",
           .err = ""},
          {.name = "missing parameter prints only what is not there",
           .args = {"-pa", "missing", "URL/d/2024030510.grb", "URL/d/2024030511.grb"},
           .out = "URL/d/2024030510.grb\n",
           .err = ""},
          {.name = "dry rm of a remote file: not removed",
           .args = {"-pa", "dry,status", "-ou", "rm", "URL/d/2024030512.grb"},
           .out = "not removed\n",
           .err = "vekfile: remote files are not removed\n",
           .status = 1},
          {.name = "a value out of range ends the run",
           .args = {"-pa", "conns=0", "URL/d/2024030512.grb"},
           .out = "",
           .err = "vekfile: conns=0: a whole number from 1 to 64 is needed\n",
           .status = 2},
          {.name = "rm and del: not removed, one warning",
           .args = {"-ou", "file,rm,del", "URL/d/2024030512.grb", "URL/d/2024030510.grb"},
           .out = "URL/d/2024030512.grb not removed not removed\n"
                  "URL/d/2024030510.grb not removed not removed\n",
           .err = "vekfile: remote files are not removed\n"},
      });
}

TEST_F(RemoteProgram, CredentialsNeverReachStandardError) {
  TempDir root;
  serve_tree(root);
  Server server(root.path(), "/d/2024030512.grb fail 9 500\n/d/2024030511.grb status 403\n");
  ASSERT_TRUE(server.up());
  TempDir cwd;
  write_file(cwd.file("name_conv"), kConv);
  const std::string base = "http://user:secret@" + server.url().substr(7);
  RunResult r = run_vekfile(cwd, {"-pa", "timeout=1", "-ou", "ex,rm", base + "/d/2024030512.grb",
                                  base + "/d/2024030511.grb"});
  EXPECT_EQ(r.out, "not found not removed\nnot found not removed\n");
  EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("user"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(server.url() + "/d/2024030512.grb: HTTP 500"), std::string::npos);
  EXPECT_NE(r.err.find(server.url() + "/d/2024030511.grb: HTTP 403"), std::string::npos);
}

TEST_F(RemoteProgram, NothingIsSentToRemoveOrToPrintNames) {
  TempDir root;
  serve_tree(root);
  Server server(root.path(), "");
  ASSERT_TRUE(server.up());
  TempDir cwd;
  const std::string url = server.url() + "/d/2024030512.grb";
  RunResult r = run_vekfile(cwd, {"-ou", "file,rm,del,year", url});
  EXPECT_EQ(r.out, url + " not removed not removed -9999\n");
  EXPECT_EQ(server.paths(), std::vector<std::string>{});
  r = run_vekfile(cwd, {"-ou", "rm,ex", url});
  EXPECT_EQ(r.out, "not removed exist\n");
  EXPECT_EQ(server.paths(), std::vector<std::string>{"HEAD /d/2024030512.grb -"});
  EXPECT_TRUE(std::filesystem::exists(root.file("d/2024030512.grb")));
}

TEST_F(RemoteProgram, LatestSearchOnUrlsFindsWhatItFindsOnDisk) {
  TempDir root;
  serve_tree(root);
  struct Row {
    const char* name;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"newest present", {"-cu", "la", "-ou", "file,ex,size"}},
      {"too small, then nothing within the limit", {"-cu", "#2024030508la#4", "-ou", "file,ex"}},
      {"gap at 10 h", {"-cu", "#2024030510la", "-ou", "file,ex,size"}},
      {"limit reached: one step further", {"-cu", "#2024030514la#2", "-ou", "file,ex"}},
      {"forward", {"-cu", "#2024030510+la", "-ou", "file,ex"}},
      {"series after the search", {"-cu", "la", "-nh", "-4", "-ou", "file,ex,size"}},
      {"offset after the search", {"-cu", "la-2", "-ou", "file,ex"}},
  };
  Server server(root.path(), "* latency 20\n");
  ASSERT_TRUE(server.up());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir cwd;
    write_file(cwd.file("name_conv"), kConv);
    auto args_with = [&](const std::string& dir) {
      std::vector<std::string> args = {"-if", "grb", "-dp", dir};
      args.insert(args.end(), row.args.begin(), row.args.end());
      return args;
    };
    RunResult local = run_vekfile(cwd, args_with(root.file("d")));
    RunResult remote = run_vekfile(cwd, args_with(server.url() + "/d"));
    std::string expected = local.out;
    for (size_t at; (at = expected.find(root.file("d"))) != std::string::npos;)
      expected.replace(at, root.file("d").size(), server.url() + "/d");
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(remote.out, expected);
    EXPECT_EQ(remote.err, local.err);
  }
}

TEST_F(RemoteProgram, LatestSearchProbesAheadAndAnswersLikeOneAtATime) {
  // 48 six-hourly runs back from 2024-03-05 12 h; only the oldest is there.
  TempDir root;
  serve(root, "gfs.20240222/18/f000", 10);
  Server server(root.path(), "* latency 100\n");
  ASSERT_TRUE(server.up());
  TempDir cwd;
  write_file(cwd.file("name_conv"), "gfs %D/gfs.%Y%m%d/%6h/f000 - 0\n");
  const auto start = std::chrono::steady_clock::now();
  RunResult r = run_vekfile(cwd, {"-if", "gfs", "-dp", server.url(), "-pa", "conns=16", "-cu",
                                  "#2024030512la#48", "-ou", "file,ex"});
  const double took = seconds_since(start);
  EXPECT_EQ(r.out, server.url() + "/gfs.20240222/18/f000 exist\n");
  EXPECT_EQ(r.err, "");
  EXPECT_LT(took, 2.0);  // one at a time: 4.8 s
  // No name past the search's limit is asked for, and each once.
  EXPECT_EQ(server.requests().size(), 48u);
}

TEST_F(RemoteProgram, LeadWalksReportsAndWaitsWorkOnUrls) {
  TempDir root;
  for (const char* lead : {"000", "003", "009"})
    serve(root, std::string("r/2024030512_f") + lead + ".g", 10);
  Server server(root.path(), "* latency 50\n");
  ASSERT_TRUE(server.up());
  TempDir cwd;
  write_file(cwd.file("name_conv"), "run %D/%Y%m%d%h_f%f.g - 0\n");
  auto run = [&](const std::string& params) {
    return run_vekfile(cwd, {"-if", "run", "-dp", server.url() + "/r", "-cu", "#2024030512", "-pa",
                             params, "-ou", "file,ex"});
  };
  RunResult r = run("leads=000:009:3,report");
  EXPECT_EQ(r.out, with_url("URL/r/2024030512_f000.g exist\nURL/r/2024030512_f003.g exist\n"
                            "URL/r/2024030512_f006.g not found\nURL/r/2024030512_f009.g exist\n",
                            server.url()));
  EXPECT_NE(r.err.find("3 of 4 files found"), std::string::npos) << r.err;
  // A file that arrives during the wait is seen by a later poll.
  std::thread arrive([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    serve(root, "r/2024030512_f006.g", 10);
  });
  r = run("leads=000:009:3,wait=10,poll=0.2");
  arrive.join();
  EXPECT_EQ(r.out, with_url("URL/r/2024030512_f000.g exist\nURL/r/2024030512_f003.g exist\n"
                            "URL/r/2024030512_f006.g exist\nURL/r/2024030512_f009.g exist\n",
                            server.url()));
  EXPECT_EQ(r.status, 0);
}

TEST_F(RemoteProgram, ObjectStoreNamesGoToTheirServicesAndPrintAsGiven) {
  TempDir root;
  serve(root, "d/2024030512.grb", 300);        // s3: the key is the path
  serve(root, "bucket/d/2024030512.grb", 42);  // gs: the bucket leads the path
  Server server(root.path(), "");
  ASSERT_TRUE(server.up());
  TempDir cwd;
  write_file(cwd.file("name_conv"), "# none\n");
  RunResult r = run_vekfile(
      cwd, {"-ou", "file,ex,size", "s3://bucket/d/2024030512.grb", "gs://bucket/d/2024030512.grb"},
      {{"vekobjecthost", server.url()}});
  EXPECT_EQ(r.out,
            "s3://bucket/d/2024030512.grb exist 300\ngs://bucket/d/2024030512.grb exist 42\n");
  EXPECT_EQ(r.err, "");
  std::vector<std::string> requests = server.requests();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests,
            (std::vector<std::string>{"HEAD bucket.s3.amazonaws.com /d/2024030512.grb -",
                                      "HEAD storage.googleapis.com /bucket/d/2024030512.grb -"}));
}

TEST_F(RemoteProgram, LibcurlIsLoadedOnlyWhenARemoteFileIsLookedAt) {
  TempDir root;
  serve_tree(root);
  Server server(root.path(), "");
  ASSERT_TRUE(server.up());
  TempDir cwd;
  write_file(cwd.file("local.grb"), "x");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    bool loads;
  };
  const Row rows[] = {
      {"local file", {"-ou", "ex,size", "local.grb"}, false},
      {"remote name printed only", {"-ou", "file", server.url() + "/d/2024030512.grb"}, false},
      {"remote file looked at", {"-ou", "ex", server.url() + "/d/2024030512.grb"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult r = run_vekfile(cwd, row.args, {{"LD_DEBUG", "files"}});
    EXPECT_EQ(r.err.find("libcurl") != std::string::npos, row.loads);
  }
}

TEST(RemoteSupport, ABuildWithoutSupportRefusesARemoteFileWithTheUsageStatus) {
  if (REMOTE_built_in()) GTEST_SKIP() << "built with remote archive support";
  TempDir cwd;
  write_file(cwd.file("name_conv"), "# none\n");
  RunResult r = run_vekfile(cwd, {"-ou", "file,ex", "https://user:pw@host/d/f.grb"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vekfile: built without remote archive support: https://host/d/f.grb\n");
  EXPECT_EQ(r.status, 2);
  // Names alone and refused removals need no support.
  r = run_vekfile(cwd, {"-ou", "file,rm", "https://host/d/f.grb"});
  EXPECT_EQ(r.out, "https://host/d/f.grb not removed\n");
  EXPECT_EQ(r.status, 0);
}

TEST(RemoteSupport, ParameterWordsRefuseValuesOutOfRange) {
  struct Row {
    const char* word;
    const char* err;
  };
  const Row rows[] = {
      {"conns=0", "vekfile: conns=0: a whole number from 1 to 64 is needed\n"},
      {"conns=65", "vekfile: conns=65: a whole number from 1 to 64 is needed\n"},
      {"conns=4x", "vekfile: conns=4x: a whole number from 1 to 64 is needed\n"},
      {"conns=64", ""},
      {"timeout=0", "vekfile: timeout=0: seconds above 0 and at most 3600 are needed\n"},
      {"timeout=-1", "vekfile: timeout=-1: seconds above 0 and at most 3600 are needed\n"},
      {"timeout=abc", "vekfile: timeout=abc: seconds above 0 and at most 3600 are needed\n"},
      {"timeout=0.5", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    TempDir cwd;
    write_file(cwd.file("name_conv"), "# none\n");
    RunResult r = run_vekfile(cwd, {"-pa", row.word, "-ou", "file", "x"});
    const bool refused = row.err[0] != '\0';  // a refused value ends the run with status 2
    EXPECT_EQ(r.out, refused ? "" : "x\n");
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, refused ? 2 : 0);
  }
}

}  // namespace
