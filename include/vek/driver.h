// The vekfile program as a library function: settings, convention and keys, the first file,
// the walk and one output line per file.
#pragma once

#include "vek/resrc.h"

/// Run vekfile with the command line `argv`. Returns the exit status (some paths end the
/// process themselves through VEK_exit: help, "exit" replies, a silent loop window).
int VEKFILE_run(int argc, char** argv);
/// The program's keyed options, in table order, ending with RES_null.
const res_type* VEKFILE_keys();
/// The `index`-th output keyword as the program matches it ("file", "ex"...), or null past the
/// last.
const char* VEKFILE_output_word(int index);
