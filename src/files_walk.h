// The walk's fast path for the program's own driver: the next name is left where the files
// module keeps it and handed over with its length, instead of being copied out and measured.
#pragma once

#include <cstddef>

namespace naming {

/// The next name of the walk, as FILE_get_next makes it, and its length in `len`; null at
/// the end of the walk. The name lies at the start of a buffer of FILE_NAME_LEN bytes that
/// holds it until the walk moves on.
const char* walk_next(size_t& len);

}  // namespace naming
