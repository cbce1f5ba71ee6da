// Shared test fixtures: a temporary directory that is removed, files of given content or
// size, an environment override that is undone, a runner for the built program, and tables
// of command-line cases run and checked by one helper.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vektest {

/// A fresh directory under /tmp, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vektest.XXXXXX";
    char* made = mkdtemp(tmpl);
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Write `content` to `path`, making missing directories.
inline void write_file(const std::string& path, const std::string& content) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

/// A file of `size` bytes.
inline void write_sized_file(const std::string& path, size_t size) {
  write_file(path, std::string(size, 'x'));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// Set (or unset, with nullopt) an environment variable for the scope of the object.
class EnvOverride {
 public:
  EnvOverride(const std::string& name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name.c_str())) old_ = old;
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  ~EnvOverride() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// Redirect a standard stream (0, 1 or 2) to a file for the scope of the object, so a test
/// can feed standard input or read what a library function printed.
class StdRedirect {
 public:
  StdRedirect(int fd, const std::string& path) : fd_(fd) {
    fflush(nullptr);
    saved_ = dup(fd);
    int f = open(path.c_str(), fd == 0 ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC), 0644);
    if (f >= 0) {
      dup2(f, fd);
      close(f);
    }
    if (fd == 0) clearerr(stdin);
  }
  ~StdRedirect() {
    fflush(nullptr);
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
    }
    if (fd_ == 0) clearerr(stdin);
  }
  StdRedirect(const StdRedirect&) = delete;
  StdRedirect& operator=(const StdRedirect&) = delete;

 private:
  int fd_;
  int saved_ = -1;
};

/// What a piece of code wrote to standard output and standard error.
struct Captured {
  std::string out;
  std::string err;
};

/// Runs `f` with standard output and standard error sent to files and returns what they got.
template <class F>
Captured capture(F&& f) {
  TempDir td;
  {
    StdRedirect out(1, td.file("out"));
    StdRedirect err(2, td.file("err"));
    f();
  }
  return {read_file(td.file("out")), read_file(td.file("err"))};
}

/// Standard input from a file for the scope; what is left unread is drained at the end so
/// that no buffered input reaches a later test.
class StdinFrom {
 public:
  StdinFrom(const TempDir& td, const std::string& content)
      : redirect_(0, with_content(td.file("stdin"), content)) {}
  ~StdinFrom() {
    while (fgetc(stdin) != EOF) {
    }
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  static std::string with_content(const std::string& path, const std::string& content) {
    write_file(path, content);
    return path;
  }
  StdRedirect redirect_;
};

/// What a run of a program produced.
struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

/// One run of a program: arguments, a clean environment, a working directory and
/// standard input.
struct Run {
  std::string program = VEKFILE_BIN;
  std::vector<std::string> args;
  // Only these variables reach the program (plus PATH); HOME and vekdefault default to the
  // working directory so nothing outside it is read.
  std::map<std::string, std::string> env;
  std::string cwd;
  std::optional<std::string> input;  // nullopt: standard input is /dev/null

  RunResult operator()() const {
    TempDir io;
    std::string out_path = io.file("out"), err_path = io.file("err"), in_path = io.file("in");
    write_file(in_path, input.value_or(""));
    std::vector<std::string> env_strings;
    std::map<std::string, std::string> full = env;
    if (!full.count("PATH")) full["PATH"] = "/usr/bin:/bin";
    if (!full.count("HOME")) full["HOME"] = cwd.empty() ? io.path() : cwd;
    if (!full.count("vekdefault")) full["vekdefault"] = ".vekdef";
    // Sanitizer settings of the test run reach the program too, so its reports are kept.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = getenv(name); v && !full.count(name)) full[name] = v;
    for (auto& [k, v] : full) env_strings.push_back(k + "=" + v);

    pid_t pid = fork();
    if (pid == 0) {
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      int in = open(input ? in_path.c_str() : "/dev/null", O_RDONLY);
      int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (auto& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    RunResult r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
  }
};

/// One run of the program in a table of cases and what it must give, written with designated
/// initialisers: {.name = "...", .args = {...}, .out = "...", .status = 0}.
struct CliCase {
  const char* name = "";
  std::vector<std::string> args{};
  std::map<std::string, std::string> env{};    // over the table's defaults
  std::map<std::string, std::string> files{};  // relative path -> content, written before the run
  std::map<std::string, long> mtimes{};        // relative path -> modification time
  std::optional<std::string> input{};          // standard input; nullopt: /dev/null
  std::string out{};
  std::string err{};
  int status = 0;
};

/// Writes the case's files and times into `cwd` and runs the program there with the case's
/// environment over `defaults`.
inline RunResult run_cli_case(const CliCase& c, const std::string& cwd,
                              const std::map<std::string, std::string>& defaults = {}) {
  for (auto& [path, content] : c.files) write_file(cwd + "/" + path, content);
  for (auto& [path, secs] : c.mtimes) {
    timeval times[2] = {{secs, 0}, {secs, 0}};
    utimes((cwd + "/" + path).c_str(), times);
  }
  Run run;
  run.args = c.args;
  run.env = c.env;
  for (auto& [name, value] : defaults) run.env.emplace(name, value);
  run.cwd = cwd;
  run.input = c.input;
  return run();
}

/// The output, errors and exit status the case expects.
inline void expect_cli_result(const CliCase& c, const RunResult& r) {
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

/// Where the cases of a table run: environment defaults, and either one shared directory or a
/// fresh one per case that `prepare` fills before the case's own files.
struct CliTable {
  std::map<std::string, std::string> env{};
  std::string cwd{};  // empty: a fresh directory for each case
  std::function<void(const TempDir&)> prepare{};
  // Applied to every argument and to the expected output and errors, e.g. to put in an address
  // known only when the table runs.
  std::function<std::string(const std::string&)> expand{};
};

/// Runs every case of the table and checks its output, errors and exit status.
inline void check_cli_cases(const std::vector<CliCase>& cases, const CliTable& table = {}) {
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TempDir> fresh;
    std::string cwd = table.cwd;
    if (cwd.empty()) {
      fresh.emplace();
      if (table.prepare) table.prepare(*fresh);
      cwd = fresh->path();
    }
    if (!table.expand) {
      expect_cli_result(c, run_cli_case(c, cwd, table.env));
      continue;
    }
    CliCase expanded = c;
    for (std::string& arg : expanded.args) arg = table.expand(arg);
    expanded.out = table.expand(c.out);
    expanded.err = table.expand(c.err);
    expect_cli_result(expanded, run_cli_case(expanded, cwd, table.env));
  }
}

}  // namespace vektest

namespace vektest {

/// A child process that writes `content` to `path` (making its directories) after
/// `delay_ms`, as data arriving while the program waits; killed and reaped when it goes.
class DelayedWriter {
 public:
  DelayedWriter(const std::string& path, int delay_ms, const std::string& content) {
    pid_ = fork();
    if (pid_ == 0) {
      usleep(static_cast<useconds_t>(delay_ms) * 1000);
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
      if (FILE* f = fopen(path.c_str(), "w")) {
        fputs(content.c_str(), f);
        fclose(f);
      }
      _exit(0);
    }
  }
  ~DelayedWriter() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  DelayedWriter(const DelayedWriter&) = delete;
  DelayedWriter& operator=(const DelayedWriter&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace vektest
