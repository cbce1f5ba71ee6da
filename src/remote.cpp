// Remote archives: recognising remote names, mapping object-store names to HTTPS, and probing
// them. The HTTP library is loaded at run time, the first time a remote file is looked at, so
// a program that only ever sees local files never pays for it (and runs where it is missing).
// Probes run concurrently on the library's multi interface, reusing connections; each name's
// answer is kept for the run, and what went wrong is reported when the walk reads the answer,
// so messages come in walk order whatever order the answers arrived in.
#include "remote.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "vek/mess.h"
#include "vek/status.h"
#include "vek/string.h"
#include "vek/system.h"

#ifdef VEK_HAVE_CURL
// Plain declarations: the type-checking macros would stand in the way of taking addresses.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#endif

namespace {

// How a probe ended.
enum class Outcome { kFound, kMissing, kDenied, kFailed };

struct Answer {
  Outcome outcome = Outcome::kFailed;
  RemoteInfo info;
  long http_status = 0;
  std::string reason;  // why the probe failed
  int attempts = 0;
  bool read = false;  // reported already: each answer is reported once
};

// The module's state: settings, the answers of the run and the once-per-run warnings.
struct RemoteState {
  int conns = REMOTE_CONNS_DEFAULT;
  double timeout = REMOTE_TIMEOUT_DEFAULT;
  std::unordered_map<std::string, Answer> answers;
  std::unordered_set<std::string> reported;  // names whose answer was reported (and forgotten)
  bool denied_warned = false;
  bool remove_warned = false;
};
RemoteState rs;

bool begins(const std::string& text, const char* prefix) {
  return strnicmp(text.c_str(), prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

// Where the authority of a URL ends (the first '/', '?' or '#' after "://").
size_t authority_end(const std::string& url, size_t start) {
  size_t end = url.find_first_of("/?#", start);
  return end == std::string::npos ? url.size() : end;
}

}  // namespace

bool REMOTE_built_in() {
#ifdef VEK_HAVE_CURL
  return true;
#else
  return false;
#endif
}

bool REMOTE_is_url(const char* name) {
  if (!name) return false;
  switch (name[0]) {  // decided at once for almost every local name
    case 'h':
    case 'H':
    case 's':
    case 'S':
    case 'g':
    case 'G':
      break;
    default:
      return false;
  }
  const std::string text(name, strnlen(name, 8));
  return begins(text, "http://") || begins(text, "https://") || begins(text, "s3://") ||
         begins(text, "gs://");
}

std::string REMOTE_request_url(const std::string& name, std::string* host) {
  if (host) host->clear();
  const bool s3 = begins(name, "s3://");
  if (!s3 && !begins(name, "gs://")) return name;
  const std::string rest = name.substr(5);
  const size_t slash = rest.find('/');
  const std::string bucket = rest.substr(0, slash);
  const std::string key = slash == std::string::npos ? "" : rest.substr(slash + 1);
  const std::string service = s3 ? bucket + ".s3.amazonaws.com" : "storage.googleapis.com";
  const std::string path = s3 ? "/" + key : "/" + bucket + "/" + key;
  // For testing: the requests go to a local server, which is told the service's host.
  if (const char* base = getenv("vekobjecthost"); base && *base) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (host) *host = service;
    return url + path;
  }
  return "https://" + service + path;
}

std::string REMOTE_display(const std::string& name) {
  const size_t scheme = name.find("://");
  if (scheme == std::string::npos) return name;
  const size_t start = scheme + 3;
  const size_t end = authority_end(name, start);
  const size_t at = name.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < start) return name;
  return name.substr(0, start) + name.substr(at + 1);
}

void REMOTE_configure(int conns, double timeout) {
  rs.conns = std::clamp(conns, 1, REMOTE_CONNS_MAX);
  rs.timeout = timeout > 0 && timeout <= REMOTE_TIMEOUT_MAX ? timeout : REMOTE_TIMEOUT_DEFAULT;
}

int REMOTE_conns() { return rs.conns; }

// ---- Probing

namespace {

#ifdef VEK_HAVE_CURL

// A probe that keeps failing with a passing fault is tried this often in all.
constexpr int kAttempts = 4;
// Back-off before the n-th retry: kBackoffBase * 2^(n-1) seconds, times a jitter in [0.5, 1).
constexpr double kBackoffBase = 0.2;
// A Retry-After longer than this is cut to it: a walk should not stall for hours.
constexpr double kRetryAfterMax = 60.0;
// Connections are given up on after this many milliseconds.
constexpr long kConnectTimeoutMs = 10000;
// Redirects followed for one probe.
constexpr long kMaxRedirects = 5;

double now_seconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Seconds to wait before retry number `retry` (1, 2, 3).
double backoff(int retry) {
  static std::minstd_rand random(static_cast<unsigned>(now_seconds() * 1e6));
  std::uniform_real_distribution<double> jitter(0.5, 1.0);
  return kBackoffBase * static_cast<double>(1 << (retry - 1)) * jitter(random);
}

// The library's functions, found when it is loaded.
struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_setopt) multi_setopt;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The loaded library, its multi handle (which keeps the open connections between batches)
// and the easy handles not in use.
struct Engine {
  bool tried = false;
  bool ready = false;
  std::string why;  // why it could not be loaded
  CurlApi api{};
  CURLM* multi = nullptr;
  std::vector<CURL*> idle;
  int multi_conns = 0;  // the connection limits last given to `multi`
};
Engine engine;

void close_engine() {
  CurlApi& api = engine.api;
  for (CURL* e : engine.idle) api.easy_cleanup(e);
  engine.idle.clear();
  if (engine.multi) api.multi_cleanup(engine.multi);
  engine.multi = nullptr;
  api.global_cleanup();
  engine.ready = false;
}

template <class F>
bool find_symbol(void* lib, const char* name, F& fn) {
  void* p = dlsym(lib, name);
  fn = reinterpret_cast<F>(p);
  return p != nullptr;
}

bool load_engine() {
  if (engine.tried) return engine.ready;
  engine.tried = true;
  void* lib = nullptr;
  // The OpenSSL flavour, the GnuTLS one, then whatever the development link names.
  for (const char* soname : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}) {
    lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (lib) break;
  }
  if (!lib) {
    const char* err = dlerror();
    engine.why = err ? err : "libcurl.so.4 not found";
    return false;
  }
  CurlApi& a = engine.api;
  bool ok = find_symbol(lib, "curl_global_init", a.global_init) &&
            find_symbol(lib, "curl_global_cleanup", a.global_cleanup) &&
            find_symbol(lib, "curl_easy_init", a.easy_init) &&
            find_symbol(lib, "curl_easy_reset", a.easy_reset) &&
            find_symbol(lib, "curl_easy_setopt", a.easy_setopt) &&
            find_symbol(lib, "curl_easy_getinfo", a.easy_getinfo) &&
            find_symbol(lib, "curl_easy_cleanup", a.easy_cleanup) &&
            find_symbol(lib, "curl_easy_strerror", a.easy_strerror) &&
            find_symbol(lib, "curl_multi_init", a.multi_init) &&
            find_symbol(lib, "curl_multi_setopt", a.multi_setopt) &&
            find_symbol(lib, "curl_multi_add_handle", a.multi_add_handle) &&
            find_symbol(lib, "curl_multi_remove_handle", a.multi_remove_handle) &&
            find_symbol(lib, "curl_multi_perform", a.multi_perform) &&
            find_symbol(lib, "curl_multi_poll", a.multi_poll) &&
            find_symbol(lib, "curl_multi_info_read", a.multi_info_read) &&
            find_symbol(lib, "curl_multi_cleanup", a.multi_cleanup) &&
            find_symbol(lib, "curl_slist_append", a.slist_append) &&
            find_symbol(lib, "curl_slist_free_all", a.slist_free_all);
  if (!ok) {
    engine.why = "libcurl lacks the multi interface (7.66 or later is needed)";
    return false;
  }
  if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK || !(engine.multi = a.multi_init())) {
    engine.why = "libcurl could not be initialised";
    return false;
  }
  engine.ready = true;
  atexit(close_engine);
  return true;
}

// One probe of a batch, from its first attempt to its answer.
struct Transfer {
  size_t index = 0;       // position of the name in the batch
  std::string url;        // where the requests go
  std::string host;       // Host header for a redirected object-store name, or empty
  int retries = 0;        // retries made so far
  bool ranged = false;    // a GET of the first byte, after HEAD was refused
  double not_before = 0;  // not started again before this time (back-off)
  CURL* easy = nullptr;   // while it runs
  curl_slist* headers = nullptr;
  long range_total = -1;  // the total of a Content-Range answer
  size_t body = 0;        // body bytes taken
  bool cut = false;       // the body was refused: only its headers were wanted
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string line(data, n);
  if (begins(line, "HTTP/")) {
    t->range_total = -1;  // a new answer, after a redirect
  } else if (begins(line, "content-range:")) {
    // "Content-Range: bytes 0-0/12345"; a total of '*' is not known.
    const size_t slash = line.find('/');
    if (slash != std::string::npos && slash + 1 < n && line[slash + 1] >= '0' &&
        line[slash + 1] <= '9')
      t->range_total = std::strtol(line.c_str() + slash + 1, nullptr, 10);
  }
  return n;
}

// The first byte of a ranged answer is all that is ever taken; any other body (an error
// page, a server that ignored the range) is refused, which ends the transfer.
size_t on_body(char*, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body + n > 1) {
    t->cut = true;
    return 0;
  }
  t->body += n;
  return n;
}

void set_limits() {
  CurlApi& api = engine.api;
  if (engine.multi_conns == rs.conns) return;
  engine.multi_conns = rs.conns;
  const long conns = rs.conns;
  api.multi_setopt(engine.multi, CURLMOPT_MAX_HOST_CONNECTIONS, conns);
  api.multi_setopt(engine.multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, conns);
  api.multi_setopt(engine.multi, CURLMOPT_MAXCONNECTS, conns);
  api.multi_setopt(engine.multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
}

// Start one attempt: a HEAD request, or a GET of the first byte.
void start(Transfer& t) {
  CurlApi& api = engine.api;
  if (!t.easy) {
    if (!engine.idle.empty()) {
      t.easy = engine.idle.back();
      engine.idle.pop_back();
    } else {
      t.easy = api.easy_init();
    }
  }
  CURL* e = t.easy;
  api.easy_reset(e);
  t.range_total = -1;
  t.body = 0;
  t.cut = false;
  if (!t.headers && !t.host.empty())
    t.headers = api.slist_append(nullptr, ("Host: " + t.host).c_str());
  api.easy_setopt(e, CURLOPT_URL, t.url.c_str());
  api.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  api.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(rs.timeout * 1000.0));
  api.easy_setopt(e, CURLOPT_FILETIME, 1L);
  api.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  api.easy_setopt(e, CURLOPT_USERAGENT, "vekfile/" VEK_VERSION_STRING);
  api.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(e, CURLOPT_HEADERDATA, &t);
  api.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(e, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(e, CURLOPT_PRIVATE, &t);
  if (t.headers) api.easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  if (t.ranged) {
    api.easy_setopt(e, CURLOPT_HTTPGET, 1L);
    api.easy_setopt(e, CURLOPT_RANGE, "0-0");
  } else {
    api.easy_setopt(e, CURLOPT_NOBODY, 1L);
  }
  api.multi_add_handle(engine.multi, e);
}

// Give the transfer's handles back once it has its answer.
void release(Transfer& t) {
  if (t.easy) engine.idle.push_back(t.easy);
  t.easy = nullptr;
  if (t.headers) engine.api.slist_free_all(t.headers);
  t.headers = nullptr;
}

// Failures of the connection that a later attempt may not meet.
bool passing(CURLcode rc) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_COULDNT_CONNECT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

// The reason of a failed transfer in the program's own words where it has them.
std::string transfer_reason(CURLcode rc) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return "connection dropped";
    case CURLE_COULDNT_CONNECT:
      return "could not connect";
    case CURLE_TOO_MANY_REDIRECTS:
      return "more than 5 redirects";
    default:
      return engine.api.easy_strerror(rc);
  }
}

// Decide what a finished attempt means. Returns true when the probe has its answer (in
// `answer`), false when it is to be tried again (t.not_before set).
bool finish(Transfer& t, CURLcode rc, Answer& answer) {
  CurlApi& api = engine.api;
  CURL* e = t.easy;
  long code = 0;
  api.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
  const bool replied = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t.cut);
  std::string reason;
  bool retry = false;
  answer.http_status = code;
  answer.attempts = t.retries + 1;
  if (replied && code >= 200 && code < 300) {
    answer.outcome = Outcome::kFound;
    curl_off_t length = -1, filetime = -1;
    api.easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    api.easy_getinfo(e, CURLINFO_FILETIME_T, &filetime);
    answer.info.found = true;
    answer.info.size = t.ranged && code == 206 ? t.range_total : static_cast<long>(length);
    answer.info.mtime = static_cast<long>(filetime);
    return true;
  }
  if (replied && (code == 404 || code == 410)) {
    answer.outcome = Outcome::kMissing;
    return true;
  }
  if (replied && (code == 401 || code == 403)) {
    answer.outcome = Outcome::kDenied;
    return true;
  }
  if (replied && !t.ranged && (code == 405 || code == 501)) {
    // HEAD refused: the first byte tells the same, and this is no failure to count.
    t.ranged = true;
    t.not_before = 0;
    return false;
  }
  if (replied) {
    reason = "HTTP " + std::to_string(code);
    retry = code == 429 || (code >= 500 && code <= 599);
  } else {
    reason = transfer_reason(rc);
    retry = passing(rc);
  }
  if (retry && t.retries + 1 < kAttempts) {
    ++t.retries;
    double delay = backoff(t.retries);
    curl_off_t after = -1;
    if (replied) api.easy_getinfo(e, CURLINFO_RETRY_AFTER, &after);
    if (after > 0) delay = std::max(delay, std::min(static_cast<double>(after), kRetryAfterMax));
    t.not_before = now_seconds() + delay;
    return false;
  }
  answer.outcome = Outcome::kFailed;
  answer.reason = reason;
  return true;
}

// Probe `names` (distinct, none known yet), at most rs.conns at a time, into rs.answers.
void probe(const std::vector<std::string>& names) {
  CurlApi& api = engine.api;
  set_limits();
  std::vector<Transfer> ts(names.size());
  std::deque<size_t> waiting;
  for (size_t i = 0; i < names.size(); ++i) {
    ts[i].index = i;
    ts[i].url = REMOTE_request_url(names[i], &ts[i].host);
    waiting.push_back(i);
  }
  size_t active = 0, done = 0;
  while (done < ts.size()) {
    const double now = now_seconds();
    double next_start = -1;  // the earliest back-off still running
    for (auto it = waiting.begin(); it != waiting.end() && static_cast<int>(active) < rs.conns;) {
      if (ts[*it].not_before <= now) {
        start(ts[*it]);
        ++active;
        it = waiting.erase(it);
      } else {
        if (next_start < 0 || ts[*it].not_before < next_start) next_start = ts[*it].not_before;
        ++it;
      }
    }
    int running = 0;
    api.multi_perform(engine.multi, &running);
    int left = 0;
    while (CURLMsg* msg = api.multi_info_read(engine.multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* e = msg->easy_handle;
      const CURLcode rc = msg->data.result;
      char* priv = nullptr;
      api.easy_getinfo(e, CURLINFO_PRIVATE, &priv);
      Transfer& t = *reinterpret_cast<Transfer*>(priv);
      api.multi_remove_handle(engine.multi, e);
      --active;
      Answer answer;
      if (finish(t, rc, answer)) {
        release(t);
        rs.answers[names[t.index]] = answer;
        ++done;
      } else {
        waiting.push_back(t.index);
      }
    }
    if (done == ts.size()) break;
    int wait_ms = 1000;
    if (!waiting.empty()) {
      const bool can_start = static_cast<int>(active) < rs.conns;
      // A retry whose back-off is over, or a HEAD turned into a GET, starts at once.
      if (can_start && (next_start < 0 || next_start <= now_seconds()))
        wait_ms = 0;
      else if (can_start)
        wait_ms = std::clamp(static_cast<int>((next_start - now_seconds()) * 1000.0) + 1, 0, 1000);
    }
    if (wait_ms > 0) api.multi_poll(engine.multi, nullptr, 0, wait_ms, nullptr);
  }
}

#endif  // VEK_HAVE_CURL

// Make sure names can be probed; a program that cannot ends here with the usage status.
void need_engine(const std::string& name) {
#ifdef VEK_HAVE_CURL
  if (load_engine()) return;
  MESS_print(MESS_ERROR, "vekfile: remote archives need libcurl (%s): %s\n", engine.why.c_str(),
             REMOTE_display(name).c_str());
#else
  MESS_print(MESS_ERROR, "vekfile: built without remote archive support: %s\n",
             REMOTE_display(name).c_str());
#endif
  VEK_exit(VEK_STATUS_USAGE);
}

void probe_names(const std::vector<std::string>& names) {
  if (names.empty()) return;
  need_engine(names.front());
#ifdef VEK_HAVE_CURL
  probe(names);
#endif
}

// Say once what went wrong with an answer, when the walk reads it.
void report(const std::string& name, Answer& a) {
  if (a.read) return;
  a.read = true;
  if (!rs.reported.insert(name).second) return;  // asked again by a wait: said already
  if (a.outcome == Outcome::kDenied && !rs.denied_warned) {
    rs.denied_warned = true;
    MESS_print(MESS_WARN,
               "vekfile: %s: HTTP %ld (access denied), taken as not found; private files and "
               "some stores' missing files answer so\n",
               REMOTE_display(name).c_str(), a.http_status);
  } else if (a.outcome == Outcome::kFailed) {
    STATUS_note(STATUS_FAILURE);
    MESS_print(MESS_WARN, "vekfile: %s: %s (%d attempt%s), taken as not found\n",
               REMOTE_display(name).c_str(), a.reason.c_str(), a.attempts,
               a.attempts == 1 ? "" : "s");
  }
}

}  // namespace

void REMOTE_prefetch(const std::vector<std::string>& names) {
  std::vector<std::string> wanted;
  std::unordered_set<std::string> seen;
  for (const std::string& name : names)
    if (!rs.answers.count(name) && seen.insert(name).second) wanted.push_back(name);
  probe_names(wanted);
}

void REMOTE_forget(const std::vector<std::string>& names) {
  for (const std::string& name : names) rs.answers.erase(name);
}

bool REMOTE_known(const std::string& name) { return rs.answers.count(name) != 0; }

RemoteInfo REMOTE_stat(const char* name) {
  const std::string key = name ? name : "";
  auto it = rs.answers.find(key);
  if (it == rs.answers.end()) {
    probe_names({key});
    it = rs.answers.find(key);
    if (it == rs.answers.end()) return RemoteInfo{};
  }
  report(key, it->second);
  return it->second.info;
}

void REMOTE_refuse_remove(const char*) {
  if (rs.remove_warned) return;
  rs.remove_warned = true;
  MESS_print(MESS_WARN, "vekfile: remote files are not removed\n");
}

void REMOTE_reset() { rs = RemoteState{}; }
