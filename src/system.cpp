// Small services for the whole package: asking the user for a word or a number on standard
// input, the "set" and "exit" commands accepted at every prompt, ending the process,
// fractional sleeps and the package version string.
#include "vek/system.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"

namespace {

// The notes of the "set" command ("mess" d).
// usleep counts are kept below one second, the range every system accepts.
constexpr unsigned long long kMaxSleepChunk = 999999;

// Shows the prompt and reads one cleaned reply line into `line` (VEK_REPLY_LEN bytes).
// Returns false at the end of input, with `line` empty.
bool read_reply(const char* prompt, char* line) {
  // The prompt is the caller's text, never a format; it is printed as it is.
  MESS_print(MESS_PRINT, "%s", prompt ? prompt : "");
  fflush(stdout);
  if (!fgets(line, VEK_REPLY_LEN, stdin)) {
    line[0] = '\0';
    return false;
  }
  wstrim_string(line);
  return true;
}

}  // namespace

const char* VEK_version() { return VEK_VERSION_STRING; }

[[noreturn]] void VEK_exit(int status) { std::exit(status); }

int VEK_set_command(const char* string) {
  if (!string) return 0;
  if (strnicmp(string, "set", 3) == 0) {
    // The name cannot be longer than the line, so this buffer always holds it; its length
    // is checked against the name field below.
    std::vector<char> name(strlen(string) + 1, '\0');
    int pos = -1;
    int got = sscanf(string, "%*s %[^= ]%*[= ]%n", name.data(), &pos);
    if (got == 1) {
      if (strlen(name.data()) >= static_cast<size_t>(VEK_SET_NAME_LEN)) {
        // A cut name would set a different resource, so a name that does not fit is refused.
        MESS_print(MESS_WARN, "Resource name longer than %d characters, not set: %s\n",
                   VEK_SET_NAME_LEN - 1, name.data());
        return 1;
      }
      // "set hour" with nothing after the name stores the resource with an empty value, as
      // "set hour=" does.
      const char* value = pos >= 0 ? string + pos : "";
      if (RES_put(name.data(), value) != 0) {
        MESS_print(MESS_WARN, "Resource %s could not be stored\n", name.data());
      }
    } else {
      MESS_print(MESS_MESS_D, "Set resources\n");
      RES_list();
      MESS_print(MESS_MESS_D, "\n");
    }
    return 1;
  }
  if (strnicmp(string, "exit", 4) == 0) VEK_exit(0);
  return 0;
}

char* VEK_prompts(const char* prompt, char* str, int length) {
  // One character needs two bytes, so the limit is raised before the buffer is allocated.
  if (length <= 1) length = 2;
  if (!str) {
    str = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (!str) return nullptr;
    // An empty first reply gives an empty word.
    str[0] = '\0';
  }
  // A reply holds at most VEK_REPLY_LEN - 1 characters, so a wider limit would change
  // nothing; keeping the width within it keeps the conversion text short.
  int width = std::min(length - 1, VEK_REPLY_LEN - 1);
  char format[10];
  snprintf(format, sizeof format, "%%%ds", width);
  for (;;) {
    char line[VEK_REPLY_LEN];
    // End of input counts as an empty reply: the word stays as it was and the prompt is
    // not repeated, so a closed input never makes the program loop.
    if (!read_reply(prompt, line)) return str;
    int count = sscanf(line, format, str);
    int command = VEK_set_command(line);
    if (!command && count != 0) return str;
  }
}

float VEK_promptf(const char* prompt) {
  for (;;) {
    char line[VEK_REPLY_LEN];
    // End of input counts as an empty reply, which gives 0, and is never asked again.
    if (!read_reply(prompt, line)) return 0;
    float result = 0;
    int count = sscanf(line, "%f", &result);
    int command = VEK_set_command(line);
    if (!command && count != 0) return result;
  }
}

int VEK_sleep(float secs) {
  // NaN is refused too: it gives no length of time to sleep.
  if (!(secs > 0)) return -1;
  float micros = secs * 1000000.0f;
  // Truncated to whole microseconds; a product past the counter's range sleeps for its
  // largest value rather than for an undefined one.
  unsigned long long total = micros >= 1.8e19f ? ~0ull : static_cast<unsigned long long>(micros);
  do {
    unsigned long long chunk = std::min(total, kMaxSleepChunk);
    usleep(static_cast<useconds_t>(chunk));
    total -= chunk;
  } while (total > 0);
  return 0;
}
