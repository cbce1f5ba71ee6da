// File naming: paths and file-system helpers, name conventions and keys, decoding a given
// name into a date, building names from dates, the current and latest file, and the
// selection and walk of a series of files.
#pragma once

#include <cstddef>
#include <cstdio>

#include "vek/date.h"

/// File names live in caller-owned buffers of 160 bytes (159 characters).
constexpr size_t FILE_NAME_LEN = 160;
/// A key value holds at most 29 characters.
constexpr size_t FILE_KEY_LEN = 30;
/// The extension text holds at most 19 characters.
constexpr size_t FILE_EXT_LEN = 20;
/// A line of the name-convention file holds at most 160 characters; a longer one is skipped.
constexpr int FILE_CONV_LINE_LEN = 160;
/// A type name of the name-convention file holds at most 19 characters; a longer one never
/// matches.
constexpr size_t FILE_TYPE_NAME_MAX = 19;
/// Interval used when a template has no date field.
constexpr long FILE_NO_INTERVAL_STEP = 100000;
/// Names are made only for years 1 to 9999: a wider year would not fit %Y's four digits.
constexpr int FILE_FIRST_YEAR = 1;
constexpr int FILE_LAST_YEAR = 9999;
/// The most names one series may hold; a longer span is refused before it is walked.
constexpr long FILE_MAX_SERIES_NAMES = 10000000;

// ---- Paths and the file system

/// 1 when the name begins with '/', '.' or '~', else 0.
int FILE_fullpath(const char* filename);
/// Append '/' to a non-empty path that lacks one (`path` holds `size` bytes). Returns 0, or -1
/// (path unchanged, warning) when there is no room.
int FILE_add_path_delim(char* path, size_t size = FILE_NAME_LEN);
/// `path` + '/' + `file` into `filename` (160 bytes), or `file` alone when it is a
/// standard-stream name or a full path. Returns `filename`, or null (filename empty, warning)
/// when the name would not fit.
char* FILE_add_path(const char* path, const char* file, char* filename);
/// Expand a leading ~ or ~user into `filename` (160 bytes). Returns 0, or -1 (filename empty,
/// warning) when the expanded name would not fit.
int FILE_add_user_path(const char* file, char* filename);
/// 1 for "", "-", "std" and "stdn" (any case), else 0.
int FILE_is_stdio(const char* file);
/// 1 when the name is a standard stream or stat succeeds, else 0. A name that cannot be
/// examined for another reason than not existing gives one warning per reason and path.
int FILE_exist(const char* file);
/// 1 when the name is a directory, else 0.
int FILE_is_dir(const char* file);
/// Size in bytes, or -1 when stat fails (warning as FILE_exist).
long FILE_size(const char* file);
/// Remove the file. Returns the unlink result (0, or -1 with errno set).
int FILE_delete(const char* file);
/// Create the missing directories of `dir` (modified: '\' becomes '/'). Returns 1 when the
/// parent directory was already there, else 0.
int FILE_make_dir(char* dir, int flag);
/// Open a file, a standard stream or a "|command" pipe; directories are made for writing.
/// Returns null on failure.
FILE* FILE_open(const char* file, const char* access);
/// Close what FILE_open gave: a "|command" pipe with pclose, a file with fclose; the
/// standard streams stay open. Returns 0, or the close result.
int FILE_close(FILE* stream);

// ---- Name conventions and keys

/// Select the convention of a file type (key settings are cut off `type`). Returns 1 when
/// a template was taken from the convention file or given with @, else 0.
int FILE_set_name(char* type);
/// Open the name-convention file in force ("name_conv" in the directory of "file_path"; the
/// default file in the working directory only when it passes the ownership check) and put
/// the name tried into `path` (160 bytes; empty when the name would not fit). Returns the
/// stream (close it with FILE_close), or null with the reason reported or in errno.
FILE* FILE_open_conv(char* path);
/// Call `visit` with each type the convention file in force names, in file order, as
/// FILE_set_name reads that file. Returns the number of types, or -1 when the file cannot be
/// opened (nothing is printed then).
int FILE_conv_types(void (*visit)(const char* type, void* data), void* data);
/// Store the value of key `key` (first 29 characters, blanks as underscores). Returns 0.
int FILE_set_key(char key, const char* str);
/// 1 when a key setting of a type ("sfc:x=...") was refused as too long since the last
/// reset, else 0: names would then be built without the key.
int FILE_key_refused();
/// Copy a date into the preset time of day. Returns 0.
int FILE_set_time(const Date* datim);
/// Clear year..min of the preset time of day. Returns 0.
int FILE_reset_time();
/// The template in force ("" for none); for the driver and the tests.
const char* FILE_get_conv();
/// The header template in force ("" for none).
const char* FILE_get_hconv();
/// The extension inserted by %e ("" for none).
const char* FILE_get_ext();
/// The minimum plausible size of a file of the type, in bytes.
int FILE_get_min_size();
/// How the last FILE_set_name found its type in the convention file: 1 a whole type name,
/// 2 a type name that begins the type (sfc_x for sfc), 0 not found there.
int FILE_get_match();
/// The last name taken from the user or built ("" when none, or when it was refused).
const char* FILE_get_filename();
/// The interval of the template in seconds as last worked out; -9999 when it has none.
long FILE_get_late_off();
/// The value of key `key` ("" when not set).
const char* FILE_get_key(char key);
/// The preset time of day in force.
Date FILE_get_time();

// ---- Decoding a given name

/// Turn a name as typed into the concrete name (`out_file`, 160 bytes) and read its date.
/// Returns 0, or -1 (out_file empty, warning) when the name would not fit. "exit" ends the
/// program.
int FILE_set_file(const char* file, char* out_file);
/// The last given name that the template could not read (a date field of the template not
/// read, or not made of digits), or null when it was read or taken as it stands. Names of
/// a series around such a name stand for a date the program does not have.
const char* FILE_unread_name();
/// 1 when a given word is a current-file request: it begins with '#', or it is cu or
/// Current, or it begins with cu or la and reads wholly by the request grammar. Else 0.
int FILE_is_request(const char* word);

// ---- Building names from a date

/// Build the name for `datim` (null: the last date) into `out_file`. Returns 0 when built
/// from the template, 1 when taken from elsewhere, -1 when the name would not fit.
int FILE_set_date(Date* datim, char* out_file);
/// The same with the header template. Returns 1 when a non-empty name was made, else 0.
int FILE_hdr_set_date(Date* datim, char* out_file);
/// Build the name `offset` seconds after `datim` (normalised in place). Returns the number
/// of whole intervals in `offset`.
long FILE_set_date_off(Date* datim, long offset, char* out_file);
/// The interval in seconds, or 100000 when the template has none.
long FILE_get_offset();

// ---- Current file and latest-file search

/// Turn a current-file request ("cu-6", "la#24", "#2024030512"; null is "la") into a name
/// (160 bytes). Returns the final time rounded down to the interval (or to 100000 s). With
/// no template there is no file: `filename` is left empty (warning) and 0 is returned.
long FILE_set_current(const char* cur, char* filename);
/// Judge the names the latest-file search tries with `test` (1: this is the file); null
/// restores the built-in test, a size larger than the convention's minimum.
void FILE_set_found_test(int (*test)(const char* file));

// ---- Selection and the walk

/// Settle the first file (from "filename", "current", batch mode or a prompt) into
/// `outfile` (may be null). Returns 1 when it exists, else 0 (also for a remote name that was
/// not probed yet: the walk probes it). "list" in "filename", "exit"
/// at the prompt and end of input at the prompt end the program with status 0.
int FILE_get_file_only(const char* prompt, char* outfile);
/// Print the files that match the template's pattern in ls -x columns (no shell). Returns 0.
int FILE_list_file();
/// Copy the date of the last name decoded or built. Returns 0.
int FILE_get_date(Date* datim);
/// Start the walk around `datim`. Returns 0, or -1 (message, nothing to walk) when the
/// series would hold more than FILE_MAX_SERIES_NAMES names.
int FILE_first(Date* datim);
/// The next name of the walk into `file` (160 bytes). Returns 1, or 0 when it is over (also
/// when a name of the series cannot be made, or would leave the years 1 to 9999).
int FILE_get_next(char* file);
/// The name one step after the start of the series into `file`. Returns 1.
int FILE_next_file(char* file);
/// The name one step before the start of the series into `file`. Returns 1.
int FILE_prev_file(char* file);
/// The span of the series in seconds (from "num_hour").
long FILE_num_hour();
/// The requested step in seconds, or the interval.
long FILE_get_skip();

/// Back to the start-up state of the whole module (conventions, keys, walk). For tests.
void FILE_reset();
