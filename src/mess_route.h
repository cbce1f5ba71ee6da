// What the driver may skip of the message layer when it writes many plain lines itself.
#pragma once

#include "vek/mess.h"

/// True when lines of `type` go to standard output alone: no message file, no stamping or
/// reopening, no paging, and no other kind of message enabled that could write on standard
/// output between two lines (warnings and errors go to standard error).
bool mess_plain_stdout(M_type type);
