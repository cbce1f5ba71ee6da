// The JSON parser the tests read records and findings back with: the distribution's
// nlohmann-json. CI installs it; on a machine without it every other test still builds and
// runs, and the tests that parse JSON are reported as skipped with the reason.
#pragma once

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define VEK_HAVE_JSON_PARSER 1
#else
#define VEK_HAVE_JSON_PARSER 0
#endif

#define VEK_JSON_PARSER_MISSING "nlohmann-json3-dev is not installed: JSON is not parsed back"
