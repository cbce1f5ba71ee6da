// Which settings the program takes from places the user may not control: files found (not
// named) in the working directory or a relative directory are read only when the user or
// root owns them and their directory, or the directory is listed in "veksafe"; loop-window
// queues are used only when the user or root owns them and others cannot write to them.
// Files read as settings or data are opened without blocking, must be regular files and
// are read up to a size limit; text quoted from them in messages has its control
// characters escaped.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

/// Reading stops after this many bytes of a file: no settings, convention, region or city
/// file comes near it, and a larger one (or one that never ends) could hold a run for ever.
constexpr long TRUST_READ_MAX = 16L * 1024 * 1024;

/// How a file handed to TRUST_open_read came to be read.
enum TRUST_origin {
  TRUST_NAMED,  // the user named it (command line, environment, a named file): trusted
  TRUST_FOUND,  // found in the working directory or a relative directory: owner checked
};

/// Open a file for reading. Standard-stream names and "|command" go to FILE_open as they
/// are; anything else is opened without blocking and must be a regular file, and a found
/// one must pass the ownership check. A file that fails gets one warning per run.
/// Returns a stream to close with FILE_close (reads end at TRUST_READ_MAX), or null; `fd`
/// (may be null) receives the descriptor under the stream.
FILE* TRUST_open_read(const char* name, TRUST_origin origin, int* fd = nullptr);
/// True for the user running the program and for root.
bool TRUST_owner(uid_t uid);
/// True when "veksafe" lists `dir` (by its real path) or is "*".
bool TRUST_safe_dir(const char* dir);
/// True when the loop-window queue is owned and was made by the user or root and others
/// cannot write to it.
bool TRUST_queue(int queue);
/// `text` with control characters written as \xNN, for quoting it in a message.
std::string TRUST_escape(std::string_view text);
/// Forget which files were warned about. For tests.
void TRUST_reset();
