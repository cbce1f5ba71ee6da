// Message layer: level masks, routing to the screen and a message file, and paging.
#pragma once

#include <cstdint>

typedef uint32_t M_type;

// Level groups of the mask.
constexpr M_type MESS_NONE = 0x00000000;
constexpr M_type MESS_PRINT = 0x0000000F;
constexpr M_type MESS_ERROR = 0x00000030;
constexpr M_type MESS_WARN = 0x000000C0;
constexpr M_type MESS_MESS = 0x00000F00;
constexpr M_type MESS_OUT1 = 0x0000F000;
constexpr M_type MESS_OUT2 = 0x000F0000;
constexpr M_type MESS_OUT3 = 0x00F00000;
constexpr M_type MESS_OUT4 = 0x0F000000;
constexpr M_type MESS_DEBUG = 0xF0000000;

// Sub-levels the package's own messages use.
constexpr M_type MESS_PRINT_D = 0x00000008;  // resource listings
constexpr M_type MESS_MESS_D = 0x00000800;   // notes of the resource-setting command
constexpr M_type MESS_DEBUG_A = 0x10000000;  // name-convention tracing
constexpr M_type MESS_DEBUG_C = 0x40000000;  // file-search and domain-decoding tracing
constexpr M_type MESS_DEBUG_D = 0x80000000;  // detailed traces: values, keys, queue traffic

/// The MESS_set operation that sets the mask, filled downwards from its highest level.
constexpr int MESS_SET_FILLED = 0;

/// Change the enabled mask: oper 0/10/20 set (filled downwards), 1/11/21 add, -1/9/19
/// remove; 0..4 count as explicit settings, 16 and above apply only before any. Returns 0.
int MESS_set(int oper, M_type level);
/// Apply a comma-separated setting (levels, file routing, paging). Returns 0.
int MESS_set_str(const char* str);
/// 1 when MESS_set_str knows the item: a level word (with +/- and a sub-level letter),
/// a message-file item, "page", "nopage" or "line"; else 0.
int MESS_known_item(const char* item);
/// Number of explicit settings made so far.
int MESS_check_set();
/// 1 when `level` shares a bit with the enabled mask, else 0.
int MESS_check(M_type level);
/// The enabled mask.
M_type MESS_get_level();
/// The `index`-th level word of the message setting ("none", "print"...), or null past the
/// last.
const char* MESS_level_word(int index);
/// Print a message at `type`. Returns 1 when it reached the screen, else 0.
int MESS_print(M_type type, const char* mess, ...) __attribute__((format(printf, 2, 3)));
/// Print `count` texts separated by blanks and ended by a newline at `type`, as
/// MESS_print(type, "%s", text) for each text, MESS_print(type, " ") between them and
/// MESS_print(type, "\n") after them would, in one call. Returns 1 when it reached the
/// screen, else 0.
int MESS_print_line(M_type type, const char* const* texts, int count);
/// Pause for the user after paging. Returns 0.
int MESS_hold(M_type type, const char* mess);
/// Print the program banner at the "mess" level. Returns 0.
int MESS_print_prog(const char* string);
/// Back to the start-up state (mask, routing, paging, no message file). For tests.
void MESS_reset();
