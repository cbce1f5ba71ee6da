// Strict checking ("-pa strict"): the whole input is looked at after start-up and before
// the walk, and every doubtful piece is reported, so that a script's typo stops the run
// before anything is done instead of being taken for something else.
#pragma once

#include <string>
#include <vector>

/// One "in_file" type as the driver applied it.
struct TypeChoice {
  std::string type;          ///< the type, key settings cut off
  bool no_template = false;  ///< no template came of it (no line, no convention file, no %)
  bool partial = false;      ///< it matched a line only by its beginning, with no extension
};

/// What the checks need from the driver.
struct StrictInput {
  std::vector<TypeChoice> types;
  std::vector<const char*> keywords;   ///< every output keyword, for suggestions
  std::vector<const char*> templates;  ///< the output words that are no keyword
};

/// Check the settings, print one line per problem on standard error (with the nearest
/// valid word where there is one). Returns the number of problems.
int strict_check(const StrictInput& input);

/// The candidate closest to `word` (ignoring case, a swap of two neighbours counting as one
/// edit), or null when none is close enough to be what the user meant.
const char* strict_nearest(const char* word, const std::vector<const char*>& candidates);
