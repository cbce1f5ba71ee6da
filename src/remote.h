// Remote archives: names beginning with http://, https://, s3:// or gs:// stand for files on a
// web server or an object store. Their existence, size and time come from HEAD requests (a
// GET of the first byte where HEAD is refused), made many at a time and kept for the run, so
// a walk asks for a batch of names first and then reads the answers one by one, in its order.
#pragma once

#include <string>
#include <vector>

/// Probes running at once unless "conns=N" says otherwise, and the range of N.
constexpr int REMOTE_CONNS_DEFAULT = 8;
constexpr int REMOTE_CONNS_MAX = 64;
/// Seconds a request may take unless "timeout=S" says otherwise, and the most S may be.
constexpr double REMOTE_TIMEOUT_DEFAULT = 30.0;
constexpr double REMOTE_TIMEOUT_MAX = 3600.0;

/// What is known of one remote file.
struct RemoteInfo {
  bool found = false;
  long size = -1;   ///< bytes; -1 when missing or not told
  long mtime = -1;  ///< seconds since 1970 (UTC); -1 when missing or not told
};

/// True when the program was built with remote archive support (libcurl's header was found).
bool REMOTE_built_in();
/// True for a name beginning with http://, https://, s3:// or gs:// (scheme in any case).
bool REMOTE_is_url(const char* name);
/// The URL a request for `name` goes to: s3://BUCKET/KEY is https://BUCKET.s3.amazonaws.com/KEY,
/// gs://BUCKET/KEY is https://storage.googleapis.com/BUCKET/KEY; other names are used as they
/// are. `host` receives the host the service expects in the Host header when the request is
/// sent elsewhere by the "vekobjecthost" setting (a test server), else it is left empty.
std::string REMOTE_request_url(const std::string& name, std::string* host = nullptr);
/// `name` without the user name and password of its authority, for messages.
std::string REMOTE_display(const std::string& name);

/// Probes at a time (1..REMOTE_CONNS_MAX) and the request time-out in seconds.
void REMOTE_configure(int conns, double timeout);
/// Probes at a time in force.
int REMOTE_conns();
/// Probe every name of `names` not known yet, concurrently; the answers are kept for
/// REMOTE_stat. Nothing is reported here.
void REMOTE_prefetch(const std::vector<std::string>& names);
/// Forget the answers for `names`, so the next look asks again (a wait polling for files).
/// What was reported about them stays reported.
void REMOTE_forget(const std::vector<std::string>& names);
/// True when `name` was probed already.
bool REMOTE_known(const std::string& name);
/// What is known of `name`, probing it first when needed. The first time an answer is read,
/// a failed probe is reported (and noted as a failure of the run), and the first name of the
/// run refused with 401 or 403 is named in a warning. A build or a machine without the
/// HTTP library ends the program with status 2.
RemoteInfo REMOTE_stat(const char* name);
/// A remote file is never removed: warns once per run ("remote files are not removed").
void REMOTE_refuse_remove(const char* name);

/// Forget every answer and warning, and go back to the default settings. For tests.
void REMOTE_reset();
