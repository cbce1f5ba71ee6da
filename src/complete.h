// The word lists the shell completion offers, printed by the program itself so that the
// completion always knows the options, file types and keywords of the program it completes.
#pragma once

/// Print the words of `list`, one a line, on standard output: "options" (short and full
/// option names), "types" (of the name-convention file in force), "output" (output keywords),
/// "parameter" (parameter words, "NAME=" for a word with a value) or "message" (message
/// levels). Returns 0, or -1 for a list it does not know.
int COMPLETE_print(const char* list);
