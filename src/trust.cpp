// The trust boundary of the program's inputs: the ownership check of files found rather
// than named (in the way git checks a repository found in another user's directory), the
// "veksafe" list that lifts it, the check of a loop window's queue, the guarded open of
// files read as settings or data, and the escaping of quoted text in messages.
#include "trust.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "vek/files.h"
#include "vek/mess.h"

namespace {

struct TrustState {
  std::set<std::string> warned;  // files already reported in this run
};
TrustState state;

// One warning per file and run: a file read once for each of several types says it once.
void warn_once(const std::string& name, const std::string& why) {
  if (!state.warned.insert(name).second) return;
  MESS_print(MESS_WARN, "vekfile: ignoring %s: %s\n", TRUST_escape(name).c_str(), why.c_str());
}

// The directory holding `name`, as the name gives it.
std::string directory_of(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// The name with a leading ~ or ~user expanded, as FILE_open would open it.
std::optional<std::string> expanded(const char* name) {
  if (name[0] != '~') return std::string(name);
  char full[FILE_NAME_LEN];
  if (FILE_add_user_path(name, full) != 0) return std::nullopt;  // too long, warned
  return std::string(full);
}

std::optional<std::string> real_path(const std::string& path) {
  char* made = realpath(path.c_str(), nullptr);
  if (!made) return std::nullopt;
  std::string out = made;
  std::free(made);
  return out;
}

// Why a found file may not be read ("" when it may): its owner, the owner of the link
// that named it, or the owner of its directory is neither the user nor root.
std::string ownership_problem(const std::string& name, const struct stat& opened) {
  std::string dir = directory_of(name);
  if (TRUST_safe_dir(dir.c_str())) return "";
  auto owned_by = [](uid_t uid) {
    return "owned by uid " + std::to_string(uid) +
           ", not by you (add its directory to veksafe to trust it)";
  };
  if (!TRUST_owner(opened.st_uid)) return owned_by(opened.st_uid);
  struct stat link;
  if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !TRUST_owner(link.st_uid))
    return owned_by(link.st_uid);
  struct stat holder;
  if (stat(dir.c_str(), &holder) != 0) return "its directory cannot be checked";
  if (!TRUST_owner(holder.st_uid)) return owned_by(holder.st_uid);
  return "";
}

// A stream over a descriptor that ends after TRUST_READ_MAX bytes.
struct Capped {
  int fd;
  off64_t pos;
  std::string name;
  bool warned = false;
};

ssize_t capped_read(void* cookie, char* buf, size_t size) {
  auto* c = static_cast<Capped*>(cookie);
  if (c->pos >= TRUST_READ_MAX) {
    char probe;
    if (!c->warned && pread(c->fd, &probe, 1, c->pos) == 1) {
      c->warned = true;
      MESS_print(MESS_WARN, "vekfile: %s: reading stopped after %ld bytes\n",
                 TRUST_escape(c->name).c_str(), TRUST_READ_MAX);
    }
    return 0;
  }
  size = std::min<size_t>(size, static_cast<size_t>(TRUST_READ_MAX - c->pos));
  ssize_t got;
  do {
    got = read(c->fd, buf, size);
  } while (got < 0 && errno == EINTR);
  if (got > 0) c->pos += got;
  return got;
}

int capped_seek(void* cookie, off64_t* offset, int whence) {
  auto* c = static_cast<Capped*>(cookie);
  off64_t at = lseek64(c->fd, *offset, whence);
  if (at < 0) return -1;
  c->pos = at;
  *offset = at;
  return 0;
}

int capped_close(void* cookie) {
  auto* c = static_cast<Capped*>(cookie);
  int rc = close(c->fd);
  delete c;
  return rc;
}

FILE* capped_stream(int fd, const std::string& name) {
  auto* c = new Capped{fd, 0, name, false};
  FILE* f =
      fopencookie(c, "r", cookie_io_functions_t{capped_read, nullptr, capped_seek, capped_close});
  if (!f) {
    close(fd);
    delete c;
  }
  return f;
}

}  // namespace

FILE* TRUST_open_read(const char* name, TRUST_origin origin, int* fd) {
  if (fd) *fd = -1;
  if (!name) return nullptr;
  if (FILE_is_stdio(name) || name[0] == '|') {
    FILE* f = FILE_open(name, "r");
    if (f && fd) *fd = fileno(f);
    return f;
  }
  std::optional<std::string> path = expanded(name);
  if (!path) return nullptr;
  // Without O_NONBLOCK a FIFO would hold the open until a writer came.
  int got = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (got < 0) return nullptr;
  struct stat sb;
  std::string problem;
  if (fstat(got, &sb) != 0)
    problem = "cannot be examined";
  else if (origin == TRUST_FOUND)
    problem = ownership_problem(*path, sb);
  if (problem.empty() && !S_ISREG(sb.st_mode)) problem = "not a regular file";
  if (!problem.empty()) {
    close(got);
    warn_once(name, problem);
    return nullptr;
  }
  fcntl(got, F_SETFL, fcntl(got, F_GETFL) & ~O_NONBLOCK);
  FILE* f = capped_stream(got, name);
  if (f && fd) *fd = got;
  return f;
}

bool TRUST_owner(uid_t uid) { return uid == 0 || uid == geteuid(); }

bool TRUST_safe_dir(const char* dir) {
  const char* list = std::getenv("veksafe");
  if (!list || !dir) return false;
  std::optional<std::string> real = real_path(dir);
  std::string_view rest = list;
  while (true) {
    size_t colon = rest.find(':');
    std::string entry(rest.substr(0, colon));
    if (entry == "*") return true;
    if (!entry.empty()) {
      std::optional<std::string> listed = real_path(entry);
      if (real && listed ? *real == *listed : entry == dir) return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool TRUST_queue(int queue) {
  msqid_ds st{};
  if (msgctl(queue, IPC_STAT, &st) != 0) return false;
  return TRUST_owner(st.msg_perm.uid) && TRUST_owner(st.msg_perm.cuid) &&
         (st.msg_perm.mode & S_IWOTH) == 0;
}

std::string TRUST_escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

void TRUST_reset() { state = TrustState{}; }
