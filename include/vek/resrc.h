// The resource store, the definition table of every resource key, start-up decoding of
// the command line, environment, defaults files and loop windows, and the usage help.
#pragma once

#include <cstddef>

// clang-format off
/// Every resource key of the package, in table order; RES_null ends a key list.
enum res_type {
  RES_null, RES_age, RES_background, RES_batch, RES_bin_path, RES_bull_file, RES_city_file,
  RES_color_cgrid, RES_color_clabel, RES_color_cloud, RES_color_cmap, RES_color_cont,
  RES_color_conts, RES_color_data, RES_color_echo, RES_color_fill, RES_color_front,
  RES_color_grid, RES_color_hodo, RES_color_hodtxt, RES_color_label, RES_color_labels,
  RES_color_line, RES_color_map, RES_color_pop, RES_color_rep, RES_color_sound,
  RES_color_table, RES_color_text, RES_color_therm, RES_color_thrmtxt, RES_color_wind,
  RES_color_wx, RES_command, RES_commands, RES_con_base, RES_con_bases, RES_con_interval,
  RES_con_intervals, RES_con_path, RES_current, RES_data_path, RES_data_src, RES_default,
  RES_draw, RES_decode_hour, RES_device, RES_file_param, RES_file_path, RES_filename,
  RES_filenames, RES_font_list, RES_forecast, RES_geometry, RES_grid_num, RES_grid_path,
  RES_grid_type, RES_help, RES_hour, RES_icon, RES_identifier, RES_identifiers,
  RES_identifierp, RES_image_path, RES_in_file, RES_in_files, RES_ingest_port, RES_ingestor,
  RES_input, RES_label, RES_labels, RES_level, RES_map_file, RES_message, RES_model, RES_name,
  RES_name_conv, RES_num_grid, RES_num_hour, RES_object_param, RES_out_file, RES_out_files,
  RES_output, RES_parameter, RES_plot_domain, RES_plot_format, RES_plot_param,
  RES_plot_range, RES_plot_scale, RES_plot_type, RES_plot_types, RES_position, RES_product,
  RES_program, RES_raw_path, RES_read_conf, RES_region, RES_save_param, RES_stat_prior,
  RES_state, RES_table, RES_time, RES_title, RES_unit, RES_values, RES_variable,
  RES_watch_path, RES_window_num, RES_color_watch, RES_log_file, RES_grid_domain, RES_inputg,
  RES_text_path, RES_model_path, RES_sat_path
};

/// Conversion kinds applied to resource values at the end of start-up.
enum DEF_convert {
  CV_none, CV_bool, CV_int, CV_short, CV_long, CV_float, CV_string, CV_strcpy, CV_path,
  CV_mess, CV_draw, CV_current, CV_hour, CV_region, CV_name, CV_ingestor, CV_file_param,
  CV_device, CV_plot_type, CV_color, CV_domain, CV_strings, CV_batch, CV_help
};
// clang-format on

/// One named resource of the process-wide store.
struct res_obj {
  int index;        // row of the definition table, or -9999
  char* name;       // owned, compared exactly
  char* data;       // owned value, or null for a resource set without a value
  DEF_convert cvt;  // conversion kind recorded with the value
  res_obj* next;
};

/// One row of the definition table.
struct RES_defobj {
  const char* def;  // resource name; "" marks a skipped row, null ends the table
  const char* env;  // environment variable that can set it
  const char* cmd;  // short option name, or null for a positional row
  int pos;          // positional rows: 1..9 the n-th plain word, 10 every unclaimed word
  DEF_convert cvt;
  void* out;  // where a converted value is delivered (null in every row here)
  int* num;   // item count of a CV_strings row (null in every row here)
};

/// Most rows a program's table can hold (plus the end row).
constexpr size_t RES_TABLE_MAX = 74;
/// Option names are cut to 49 characters.
constexpr size_t RES_OPTION_LEN = 50;
/// Values from defaults files, the environment and the loop window.
constexpr size_t RES_VALUE_LEN = 200;
/// Room for a program name written by RES_get_progname.
constexpr size_t RES_PROG_LEN = 160;

// ---- Store

/// Create or replace a resource (index and cvt always set). Returns 0, or -1 on no memory.
int RES_new(int index, const char* name, const char* data, DEF_convert cvt);
/// Create, or add a newline and `data` to an existing value. Returns 0, or -1 on no memory.
int RES_append(int index, const char* name, const char* data, DEF_convert cvt);
/// RES_new(-9999, name, value, CV_string).
int RES_put(const char* name, const char* value);
/// The stored value; "" for a resource without a value; null when there is none.
char* RES_get(const char* name);
/// Split a value into a list (on '\n' for CV_strings, else ','). Returns the item count.
int RES_getvals(const char* name, int* paramc, char*** paramv);
/// Print every resource at level 0x08. Returns 0.
int RES_list();
/// Record the command line. Returns 1.
int RES_setCL(int argc, char** argv);
/// The program path from the recorded command line, or null.
char* RES_get_prog();
/// The program name (path without its directories) into `prog` (of `size` bytes), or into
/// a new text when `prog` is null. Returns that text, or "VEK" when allocation fails.
char* RES_get_progname(char* prog, size_t size = RES_PROG_LEN);
/// The first node of the store, for walking it in creation order (null when empty).
res_obj* RES_first();
/// The `i`-th command-line option (from 0, name as typed) that named no row of the table
/// and so became a free resource, or null past the last.
const char* RES_unknown_option(int i);
/// The definition table built by RES_init, ended by a row whose `def` is null.
const RES_defobj* RES_get_table();
/// Empty the store and forget the command line. For tests.
void RES_reset();

// ---- Definition table

/// Store the fields of a keyed row (pos 0; positional rows come from RES_enter). Returns 1.
int RES_fill_obj(RES_defobj* obj, const char* def, const char* env, const char* cmd,
                 DEF_convert cvt, void* out, int* num);
/// Fill `obj` with the row of `key`; a key without a row gets def "" and prints its number.
int RES_enter(RES_defobj* obj, res_type key);

// ---- Start-up

/// Build the table from both key lists, decode every source, convert. Returns 1.
int RES_init(int argc, char** argv, const res_type* res_key, const res_type* res_pos);
/// Fill the store from every source in precedence order, then convert. Returns 0.
int RES_decode(const char* progname, const char* cls, int argc, char** argv, RES_defobj* def_table);

// ---- Help

/// Print the usage heading and the entry of every key of both lists. Returns 1.
int RES_help_print(const char* name, const res_type* res_key, const res_type* res_pos);
/// Print the help entry of one key. Returns 1.
int RES_help_item(res_type res);
