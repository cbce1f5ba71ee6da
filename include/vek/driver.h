// The vekfile program as a library function: settings, convention and keys, the first file,
// the walk and one output line per file.
#pragma once

/// Run vekfile with the command line `argv`. Returns the exit status (some paths end the
/// process themselves through VEK_exit: help, "exit" replies, a silent loop window).
int VEKFILE_run(int argc, char** argv);
