// The resource store: every setting of a program as a named text value. Also the table that
// turns resource keys into definition rows, the start-up decoding that fills the store from
// the defaults search list, loop windows, environment and command line (in rising
// precedence), and the usage help printed from the same key lists.
#include "vek/resrc.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "owners.h"
#include "trust.h"
#include "vek/date.h"
#include "vek/def_read.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/mqueue.h"
#include "vek/string.h"
#include "vek/system.h"
#include "vek/tools.h"

namespace {

constexpr int kNoIndex = -9999;
constexpr int kPosAny = 10;  // a positional row that takes every unclaimed plain word
constexpr const char* kDefaultSearch = ".:/home/vek/etc:/usr/local/vek/etc";
// A reply longer than this is no resource value: the window is treated as a silent one.
constexpr int kMaxReplyLines = 1000;

struct ResrcState {
  res_obj root{kNoIndex, nullptr, nullptr, CV_none, nullptr};  // head; root.next is the first
  res_obj* tail = &root;
  int clargc = 0;
  char** clargv = nullptr;
  RES_defobj table[RES_TABLE_MAX + 1] = {};  // the table built by RES_init, end row included
  char empty_text[1] = {'\0'};               // what RES_get returns for a valueless resource
  char fallback_name[4] = {'V', 'E', 'K', '\0'};
  std::vector<std::string> unknown_options;  // command-line options that name no row
};
ResrcState state;

// ---- Definition rows

struct Row {
  res_type key;
  const char* def;
  const char* env;
  const char* cmd;  // null for a positional row
  int pos;
  DEF_convert cvt;
};

constexpr Row kRows[] = {
    // The program's own keys.
    {RES_help, "help", "vekhelp", "h", 0, CV_help},
    {RES_batch, "batch", "vekbatch", "ba", 0, CV_batch},
    {RES_message, "message", "vekmess", "me", 0, CV_mess},
    {RES_file_path, "file_path", "vekfile", "fp", 0, CV_path},
    {RES_data_path, "data_path", "vekdata", "dp", 0, CV_path},
    {RES_con_path, "con_path", "vekcon", "cp", 0, CV_path},
    {RES_grid_path, "grid_path", "vekgrid", "gp", 0, CV_path},
    {RES_raw_path, "raw_path", "vekraw", "rp", 0, CV_path},
    {RES_image_path, "image_path", "vekimage", "ip", 0, CV_string},
    {RES_watch_path, "watch_path", "vekwatch", "wp", 0, CV_path},
    {RES_text_path, "text_path", "vektext", "tp", 0, CV_path},
    {RES_model_path, "model_path", "vekmpath", "mp", 0, CV_path},
    {RES_sat_path, "sat_path", "veksat", "sp", 0, CV_path},
    {RES_name_conv, "name_conv", "veknameconv", "nc", 0, CV_name},
    {RES_in_file, "in_file", "vekinfile", "if", 0, CV_string},
    {RES_out_file, "out_file", "vekoutfile", "of", 0, CV_string},
    {RES_file_param, "file_param", "vekfileparam", "pf", 0, CV_file_param},
    {RES_output, "output", "vekout", "ou", 0, CV_string},
    {RES_current, "current", "vekcurrent", "cu", 0, CV_current},
    {RES_hour, "hour", "vekhour", "ho", 0, CV_hour},
    {RES_num_hour, "num_hour", "veknumhour", "nh", 0, CV_string},
    {RES_time, "time", "vektime", "ft", 0, CV_string},
    {RES_variable, "variable", "vekvar", "va", 0, CV_string},
    {RES_level, "level", "veklevel", "le", 0, CV_string},
    {RES_model, "model", "vekmodel", "mo", 0, CV_string},
    {RES_parameter, "parameter", "vekparam", "pa", 0, CV_string},
    {RES_filenames, "filename", "vekfilename", nullptr, 10, CV_strings},
    // Rows that share a name or an option with another row, and the positional rows.
    {RES_in_files, "in_file", "vekinfile", "if", 0, CV_string},
    {RES_input, "input", "vekin", "in", 0, CV_string},
    {RES_inputg, "input", "vekin", "inp", 0, CV_string},
    {RES_con_interval, "con_interval", "vekconint", "in", 0, CV_float},
    {RES_command, "command", "vekcommand", nullptr, 10, CV_strings},
    {RES_commands, "command", "vekcommand", "cd", 0, CV_string},
    {RES_filename, "filename", "vekfilename", nullptr, 1, CV_strcpy},
    {RES_values, "value", "vekvalue", nullptr, 10, CV_strings},
    // The other programs' keys.
    {RES_ingestor, "ingestor", "vekingestor", "di", 0, CV_ingestor},
    {RES_map_file, "map_file", "vekmap", "mf", 0, CV_string},
    {RES_bull_file, "bull_file", "vekbullfile", "bf", 0, CV_string},
    {RES_log_file, "log_file", "veklog", "lf", 0, CV_string},
    {RES_city_file, "city_file", "vekcity", "cf", 0, CV_string},
    {RES_decode_hour, "decode_hour", "vekdecode", "dh", 0, CV_string},
    {RES_grid_type, "grid_type", "vekgridtype", "gt", 0, CV_int},
    {RES_grid_num, "grid_num", "vekgridnum", "gn", 0, CV_string},
    {RES_identifier, "identifier", "vekident", "id", 0, CV_string},
    {RES_product, "product", "vekproduct", "ph", 0, CV_string},
    {RES_forecast, "forecast", "vekforecast", "fc", 0, CV_string},
    {RES_state, "state", "vekstate", "st", 0, CV_string},
    {RES_plot_domain, "plot_domain", "vekdomain", "pd", 0, CV_domain},
    {RES_grid_domain, "grid_domain", "vekgrddomain", "gd", 0, CV_domain},
    {RES_region, "region", "vekregion", "re", 0, CV_region},
    {RES_stat_prior, "stat_prior", "vekprior", "pr", 0, CV_int},
    {RES_object_param, "object_param", "vekobject", "oa", 0, CV_string},
    {RES_plot_type, "plot_type", "vekplot", "pl", 0, CV_plot_type},
    {RES_draw, "draw", "vekdraw", "dr", 0, CV_draw},
    {RES_table, "table", "vektable", "ta", 0, CV_bool},
    {RES_plot_scale, "plot_scale", "vekscale", "sc", 0, CV_float},
    {RES_con_base, "con_base", "vekconbase", "cb", 0, CV_float},
    {RES_plot_format, "plot_format", "vekformat", "fm", 0, CV_string},
    {RES_plot_param, "plot_param", "vekpltparam", "pp", 0, CV_string},
    {RES_label, "label", "veklabel", "la", 0, CV_string},
    {RES_color_table, "color_table", "vekclrtbl", "ct", 0, CV_string},
    {RES_background, "background", "vekback", "bg", 0, CV_string},
    {RES_font_list, "font_list", "vekfontlist", "fl", 0, CV_string},
    {RES_window_num, "window_num", "vekwindownum", "wn", 0, CV_int},
    {RES_device, "device", "vekdevice", "de", 0, CV_device},
    {RES_title, "title", "vektitle", "ti", 0, CV_string},
    {RES_geometry, "geometry", "vekgeometry", "ge", 0, CV_string},
    {RES_icon, "icon", "vekicon", "ic", 0, CV_bool},
    // Colours.
    {RES_color_text, "color_text", "vekclrtext", "cot", 0, CV_string},
    {RES_color_data, "color_data", "vekclrdata", "cod", 0, CV_string},
    {RES_color_map, "color_map", "vekclrmap", "com", 0, CV_string},
    {RES_color_grid, "color_grid", "vekclrgrid", "cogr", 0, CV_string},
    {RES_color_line, "color_line", "vekclrln", "coln", 0, CV_string},
    {RES_color_cmap, "color_cmap", "vekclrcmap", "cocm", 0, CV_string},
    {RES_color_cont, "color_cont", "vekclrcont", "coco", 0, CV_string},
    {RES_color_label, "color_label", "vekclrlab", "cola", 0, CV_string},
    {RES_color_clabel, "color_clabel", "vekclrclab", "cocl", 0, CV_string},
    {RES_color_front, "color_front", "vekclrfront", "cofr", 0, CV_string},
    {RES_color_watch, "color_watch", "vekclrwatch", "cowa", 0, CV_string},
    {RES_color_fill, "color_fill", "vekclrfill", "cof", 0, CV_string},
    {RES_color_wind, "color_wind", "vekclrwind", "cowd", 0, CV_string},
    {RES_color_cloud, "color_cloud", "vekclrcld", "cocd", 0, CV_string},
    {RES_color_wx, "color_wx", "vekclrwx", "cowx", 0, CV_string},
    {RES_color_pop, "color_pop", "vekclrpop", "copp", 0, CV_string},
    {RES_color_sound, "color_sound", "vekclrsnd", "cosd", 0, CV_string},
    {RES_color_therm, "color_therm", "vekclrtherm", "coth", 0, CV_string},
    {RES_color_thrmtxt, "color_thrmtxt", "vekclrthtxt", "cott", 0, CV_string},
    {RES_color_hodo, "color_hodo", "vekclrhodo", "coh", 0, CV_string},
    {RES_color_hodtxt, "color_hodtxt", "vekclrhdtxt", "coht", 0, CV_string},
};

// ---- Help entries: one line " %-10s  description\n" each

struct HelpLine {
  res_type key;
  const char* option;
  const char* text;
};

constexpr HelpLine kHelpLines[] = {
    {RES_help, "-h", "Print this help"},
    {RES_batch, "-ba", "Run program in batch mode"},
    {RES_file_path, "-fp path", "File path"},
    {RES_data_path, "-dp path", "Raw data path"},
    {RES_con_path, "-cp path", "Converted data path"},
    {RES_grid_path, "-gp path", "Gridded data path"},
    {RES_raw_path, "-rp path", "Raw files path"},
    {RES_image_path, "-ip path", "Image file path"},
    {RES_watch_path, "-wp path", "Watch file data path"},
    {RES_text_path, "-tp path", "Text file path"},
    {RES_model_path, "-mp path", "Model file path"},
    {RES_sat_path, "-sp path", "Satellite file path"},
    {RES_name_conv, "-nc type", "Naming convention file name"},
    {RES_in_file, "-if type", "Input data file type"},
    {RES_out_file, "-of type", "Output file type"},
    {RES_file_param, "-pf param", "File parameters: use,calc,over,app"},
    {RES_output, "-ou type", "Type of output"},
    {RES_current, "-cu [hour]", "Use current data file"},
    {RES_hour, "-ho hour", "Actual hour of the file"},
    {RES_num_hour, "-nh hour[,step]", "Number of hours to view"},
    {RES_time, "-ft time", "Forecast time to be plotted or contoured"},
    {RES_variable, "-va var", "Variable to be plotted or contoured"},
    {RES_level, "-le level", "Vertical level to be plotted or contoured"},
    {RES_model, "-mo model", "Specific model to use"},
    {RES_parameter, "-pa param[,...]", "Program parameters"},
    {RES_filenames, "file [file...]", "Input file names"},
    {RES_ingestor, "-di name", "Ingestor type: vek,whole,split,ldm,none"},
    {RES_in_files, "-if type[,...]", "Input data file types"},
    {RES_input, "-in type", "Type of input"},
    {RES_inputg, "-in type", "Type of input"},
    {RES_map_file, "-mf file[,file]", "Map file names"},
    {RES_city_file, "-cf file", "City file name"},
    {RES_bull_file, "-bf file", "Bulletin file name"},
    {RES_log_file, "-lf file", "Log file name"},
    {RES_decode_hour, "-dh hour", "Hour of the data to decode"},
    // These two would otherwise show the option texts of grid_num and device; each shows its
    // own option letters instead.
    {RES_grid_type, "-gt number", "Specific grid type (number) to use"},
    {RES_window_num, "-wn number", "VIDEdev window number"},
    {RES_grid_num, "-gn number", "Grid number to use"},
    {RES_product, "-ph header", "Product header"},
    {RES_forecast, "-fc type", "Forecast type"},
    {RES_state, "-st state", "State to be used"},
    {RES_identifier, "-id ident", "Station identifier"},
    {RES_stat_prior, "-pr prior", "Station priority"},
    {RES_con_interval, "-in intrvl", "Contour interval"},
    {RES_plot_type, "-pl type", "Plot type"},
    {RES_draw, "-dr param[,...]", "Items to be drawn"},
    {RES_table, "-ta", "Print a table"},
    {RES_plot_scale, "-sc scale", "Plot scale"},
    {RES_con_base, "-cb base", "Contour base"},
    {RES_plot_format, "-fm format", "Plot format"},
    {RES_plot_param, "-pp param", "Plot parameters"},
    {RES_label, "-la label", "Plot label"},
    {RES_color_table, "-ct file", "Color table file"},
    {RES_background, "-bg clr", "Background color"},
    {RES_color_text, "-cot clr", "Text color"},
    {RES_color_data, "-cod clr", "Data color"},
    {RES_color_map, "-com clr", "Map color"},
    {RES_color_grid, "-cogr clr", "Grid color"},
    {RES_color_line, "-coln clr", "Line color"},
    {RES_color_cmap, "-cocm clr", "County map color"},
    {RES_color_cont, "-coco clr", "Contour color"},
    {RES_color_label, "-cola clr", "Label color"},
    {RES_color_clabel, "-cocl clr", "Contour label color"},
    {RES_color_fill, "-cof clr[,...]", "Fill colors"},
    {RES_color_front, "-cofr hclr,lclr,cclr,wclr,oclr,tclr", "Front colors"},
    {RES_color_watch, "-cowa sclr,tclr", "Watch colors"},
    {RES_color_cloud, "-cocd clr", "Cloud color"},
    {RES_color_wind, "-cowd clr", "Wind color"},
    {RES_color_wx, "-cowx clr", "Weather color"},
    {RES_color_pop, "-copp clr", "Probability of precipitation color"},
    {RES_color_sound, "-cosd tclr,tdclr", "Sounding colors"},
    {RES_color_therm, "-coth pclr,tclr,daclr,maclr,mrclr", "Thermodynamic diagram colors"},
    {RES_color_thrmtxt, "-cott pclr,tclr,daclr,maclr,mrclr", "Thermodynamic diagram text colors"},
    {RES_color_hodo, "-coh dclr,sclr,hclr", "Hodograph colors"},
    {RES_color_hodtxt, "-coht dclr,sclr,hclr", "Hodograph text colors"},
    {RES_font_list, "-fl list", "Font list"},
    {RES_device, "-de dev[,name]", "Output device"},
    {RES_title, "-ti title", "Window title"},
    {RES_geometry, "-ge wxh+x+y", "Window geometry"},
    {RES_icon, "-ic", "Start the window as an icon"},
    {RES_commands, "-cd cmd[;cmd]", "Commands to be run"},
    {RES_command, "command", "Commands to be run"},
    {RES_filename, "file", "Input file name"},
    {RES_values, "val1 val2 ...", "Input values:"},
};

// ---- Store helpers

res_obj* find_node(const char* name) {
  if (!name) return nullptr;
  for (res_obj* node = state.root.next; node; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node;
  return nullptr;
}

char* copy_text(const char* text) { return text ? strdup(text) : nullptr; }

// Appends a valueless node named `name`; null when memory runs out.
res_obj* add_node(int index, const char* name, DEF_convert cvt) {
  auto* node = static_cast<res_obj*>(std::malloc(sizeof(res_obj)));
  if (!node) return nullptr;
  node->name = strdup(name);
  if (!node->name) {
    std::free(node);
    return nullptr;
  }
  node->index = index;
  node->data = nullptr;
  node->cvt = cvt;
  node->next = nullptr;
  state.tail->next = node;
  state.tail = node;
  return node;
}

// ---- Option grammar helpers

bool is_option(const char* word) {
  return word && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]));
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

// Option names are cut to the size of the decoder's name buffer.
std::string option_name(std::string_view text) {
  return std::string(text.substr(0, RES_OPTION_LEN - 1));
}

// The names the naming pass owns: a leading part of "name" (n, na, nam, name), or a name
// beginning with "default" or "df".
bool is_title_name(std::string_view name, bool nocase) {
  std::string_view full = "name";
  if (name.empty() || name.size() > full.size()) return false;
  return nocase ? starts_with_nocase(full, name) : full.substr(0, name.size()) == name;
}

bool is_default_name(std::string_view name, bool nocase) {
  if (nocase) return starts_with_nocase(name, "default") || starts_with_nocase(name, "df");
  return name.substr(0, 7) == "default" || name.substr(0, 2) == "df";
}

bool used_row(const RES_defobj& row) { return row.def && row.def[0] != '\0'; }

int count_rows(const RES_defobj* table) {
  int n = 0;
  if (table)
    while (table[n].def) ++n;
  return n;
}

// First row for an option name: its short option, its full name, then an abbreviation of
// the full name; each search takes the first row in table order. -1 when none claims it.
int find_option_row(const RES_defobj* table, int rows, std::string_view name) {
  for (int i = 0; i < rows; ++i)
    if (used_row(table[i]) && table[i].cmd && equal_nocase(name, table[i].cmd)) return i;
  for (int i = 0; i < rows; ++i)
    if (used_row(table[i]) && table[i].cmd && equal_nocase(name, table[i].def)) return i;
  for (int i = 0; i < rows; ++i)
    if (used_row(table[i]) && table[i].cmd && starts_with_nocase(table[i].def, name)) return i;
  return -1;
}

int find_position_row(const RES_defobj* table, int rows, int count) {
  for (int i = 0; i < rows; ++i)
    if (used_row(table[i]) && !table[i].cmd && table[i].pos == count) return i;
  for (int i = 0; i < rows; ++i)
    if (used_row(table[i]) && !table[i].cmd && table[i].pos == kPosAny) return i;
  return -1;
}

// ---- Loop-window link

struct Link {
  bool open = false;
  int queue = -1;
  int conn = -1;
};

// Sends one request as data (never as a format). A text that does not fit in a message is
// refused here, so the window never sees a cut request. Returns 1 when it was sent.
int send_request(Link& link, const std::string& text, const char* what) {
  if (text.size() > MQ_TEXT_LEN) {
    MESS_print(MESS_WARN, "VIDedev window: request for %s longer than %zu characters not sent\n",
               what, MQ_TEXT_LEN);
    return 0;
  }
  return MQ_put(link.queue, link.conn, "%s", text.c_str()) == 0 ? 1 : 0;
}

// The next reply line into `item`; `lines` counts the data lines of the reply. A window
// that sends more than kMaxReplyLines of them ends the run as a silent window does.
int next_reply(const Link& link, char* item, int& lines) {
  item[0] = '\0';
  int code = MQ_get(link.queue, link.conn, item);
  item[MQ_BODY_LEN - 1] = '\0';
  if (code == 0 && ++lines > kMaxReplyLines) MQ_intrp(SIGALRM);
  return code;
}

// Reads replies until one with a non-zero code and returns that code. A negative code
// (the window closing the connection, or a broken queue) closes the link, so no later
// request waits on a window that no longer answers.
int read_to_end(Link& link, char* item) {
  int code;
  int lines = 0;
  do {
    code = next_reply(link, item, lines);
  } while (code == 0);
  if (code < 0) link.open = false;
  return code;
}

// A window value that could run a command ("|command", or a message file "fi=|command")
// is refused: the window's values must not do more than the user's own settings file.
bool names_a_pipe(const char* value) { return std::strchr(value, '|') != nullptr; }

std::string set_request(const char* name, const char* value) {
  return std::string("set res ") + name + " " + (value ? value : "");
}

// Opens the window numbered by `text`, queries every row, stores what the window holds and
// tells the window the values it lacks. Leaves `link` open when the window took part.
void window_exchange(const char* text, RES_defobj* table, int rows, Link& link) {
  std::string shown = TRUST_escape(text);
  errno = 0;
  int queue = MQ_open(std::atoi(text));
  // -1 with ENOENT: no window made that queue. Any other failure to open leaves the window
  // just as unreachable, so it is reported the same way.
  if (queue == -1) {
    MESS_print(MESS_WARN, "VIDedev window: %s not running or no message queue exists\n",
               shown.c_str());
    return;
  }
  // Another user's queue, or one anybody can write to, could carry anyone's settings.
  if (!TRUST_queue(queue)) {
    MESS_print(MESS_WARN, "VIDedev window: %s not trusted, not used\n", shown.c_str());
    return;
  }
  // The whole exchange, from the connection to the last reply, has one deadline.
  bool own_deadline = MQ_start_deadline() == 0;
  int conn = MQ_connect(queue);
  if (conn == -1) {
    if (own_deadline) MQ_end_deadline();
    MESS_print(MESS_WARN, "VIDedev window: %s unable to connect\n", shown.c_str());
    return;
  }
  link.open = true;
  link.queue = queue;
  link.conn = conn;

  // Replies are read only for the rows whose query went out, so requests and replies stay
  // in step; rows skipped by every pass are not queried.
  std::vector<bool> asked(rows, false);
  for (int i = 0; i < rows; ++i)
    if (used_row(table[i]))
      asked[i] = send_request(link, std::string("query res ") + table[i].def, table[i].def);

  char item[MQ_BODY_LEN];
  int sets = 0;
  for (int i = 0; i < rows && link.open; ++i) {
    if (!asked[i]) continue;
    bool got = false;
    int code;
    int lines = 0;
    do {
      code = next_reply(link, item, lines);
      if (code == 0 && item[0] != '\0' && item[0] != '!' && item[0] != '\n') {
        item[std::strlen(item) - 1] = '\0';  // the newline that ends the window's line
        if (names_a_pipe(item)) {
          MESS_print(MESS_WARN, "VIDedev window: %s value of %s names a command, refused: %s\n",
                     shown.c_str(), table[i].def, TRUST_escape(item).c_str());
          continue;
        }
        RES_new(i, table[i].def, item, table[i].cvt);
        got = true;
      }
    } while (code == 0);
    if (code == -3) MESS_print(MESS_WARN, "VIDedev not running!\n");
    // The window has closed the connection (or the queue is gone): stop before waiting on
    // replies that will never come.
    if (code < 0) {
      link.open = false;
      break;
    }
    if (!got) {
      if (const char* held = RES_get(table[i].def))
        sets += send_request(link, set_request(table[i].def, held), table[i].def);
    }
  }
  for (; sets > 0 && link.open; --sets) read_to_end(link, item);
  if (!link.open && own_deadline) MQ_end_deadline();
}

// ---- Decoding passes

// Returns true when the command line named the search list.
bool naming_pass(int argc, char** argv) {
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (!is_option(word)) continue;
    std::string name = option_name(word + 1);
    const char* value = nullptr;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      name.resize(eq);
      value = std::strchr(word, '=') + 1;
    } else if (i + 1 < argc && !is_option(argv[i + 1])) {
      value = argv[++i];
    }
    if (is_title_name(name, false)) {
      if (value) {
        RES_new(kNoIndex, "name", value, CV_string);
        DEF_name(value);
      }
    } else if (is_default_name(name, false)) {
      if (value) {
        RES_new(kNoIndex, "default", value, CV_string);
        named = true;
      }
    }
  }
  return named;
}

// `named`: the user gave the list on the command line, so every file it leads to is trusted.
void read_defaults_file(const char* element, RES_defobj* table, int rows, bool named) {
  // A file that cannot be opened yields no lines.
  if (named)
    DEF_open_named(element);
  else
    DEF_open(element);
  char name[DEF_NAME_LEN];
  char value[DEF_VALUE_LEN];
  while (DEF_get(name, value) >= 0) {
    bool matched = false;
    for (int i = 0; i < rows; ++i) {
      if (!used_row(table[i]) || !DEF_cmp(table[i].def, name)) continue;
      MESS_print(MESS_DEBUG_D, "RESRC: %s=%s\n", name, value);
      RES_new(i, table[i].def, value, table[i].cvt);
      matched = true;
    }
    if (!matched && DEF_valid(name)) {
      char resource[DEF_NAME_LEN];
      DEF_parse_name(name, resource);
      RES_new(kNoIndex, resource, value, CV_string);
    }
  }
  DEF_close();
}

void search_list_pass(RES_defobj* table, int rows, Link& link, bool named) {
  const char* list = RES_get("default");
  if (!list) list = kDefaultSearch;
  WordList elements = WordList::split(list, ':');
  DEF_clr_tag();
  // An empty list is one element without text: the default defaults file.
  if (elements.count() == 0) read_defaults_file(nullptr, table, rows, named);
  for (int e = 0; e < elements.count(); ++e) {
    const char* element = elements[e];
    if (element[0] == '+') {
      DEF_tag(element + 1);
    } else if (element[0] == '#') {
      // A second window would need a second link; the first one that answered is kept.
      if (link.open) {
        Link extra;
        window_exchange(element + 1, table, rows, extra);
        if (extra.open) {
          char item[MQ_BODY_LEN];
          if (send_request(extra, "quit", "quit")) read_to_end(extra, item);
        }
      } else {
        window_exchange(element + 1, table, rows, link);
      }
    } else {
      read_defaults_file(element, table, rows, named);
    }
  }
}

void environment_pass(RES_defobj* table, int rows) {
  char value[DEF_VALUE_LEN];
  for (int i = 0; i < rows; ++i) {
    if (!used_row(table[i])) continue;
    value[0] = '\0';
    if (DEF_env(table[i].def, table[i].env, value)) RES_new(i, table[i].def, value, table[i].cvt);
  }
}

void command_line_pass(int argc, char** argv, RES_defobj* table, int rows, Link& link) {
  int position = 0;
  char item[MQ_BODY_LEN];
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--") == 0) continue;  // it does not end the options
    const char* start = nullptr;
    if (is_option(word))
      start = word + 1;
    else if (word[0] == '-' && is_option(word + 1))
      start = word + 2;

    if (!start) {
      ++position;
      int row = find_position_row(table, rows, position);
      if (row < 0) continue;
      if (table[row].pos == kPosAny && position > 1)
        RES_append(row, table[row].def, word, table[row].cvt);
      else
        RES_new(row, table[row].def, word, table[row].cvt);
      continue;
    }

    std::string name;
    const char* value = nullptr;
    bool from_next = false;
    if (const char* eq = std::strchr(start, '=')) {
      name = option_name(std::string_view(start, eq - start));
      value = eq + 1;
    } else {
      name = option_name(start);
      if (i + 1 < argc && !is_option(argv[i + 1])) {
        value = argv[++i];
        from_next = true;
      }
    }
    if (is_title_name(name, true) || is_default_name(name, true)) continue;

    int row = find_option_row(table, rows, name);
    if (row < 0) {
      // Free resources stay local: the window is told only about the rows it was asked for.
      RES_new(kNoIndex, name.c_str(), value, CV_string);
      state.unknown_options.push_back(name);
      continue;
    }
    DEF_convert cvt = table[row].cvt;
    if (from_next && (cvt == CV_bool || cvt == CV_batch || cvt == CV_help)) {
      --i;  // a switch takes no value: the word is read again
      value = nullptr;
    }
    RES_new(row, table[row].def, value, cvt);
    if (link.open && send_request(link, set_request(table[row].def, value), table[row].def))
      read_to_end(link, item);
  }
}

void conversion_pass(RES_defobj* table, int rows) {
  for (res_obj* node = state.root.next; node; node = node->next) {
    if (node->index == kNoIndex) continue;
    // Only values entered through this table carry one of its row numbers.
    if (node->index < 0 || node->index >= rows) continue;
    const RES_defobj& row = table[node->index];
    if (node->cvt == CV_strings && row.out) {
      int dummy = 0;
      parse_string(node->data, '\n', row.num ? row.num : &dummy, static_cast<char***>(row.out));
    } else {
      RES_conv_data(node->data, row.out, node->cvt);
    }
  }
}

void print_help_line(const char* option, const char* text) {
  MESS_print(MESS_PRINT, " %-10s  %s\n", option, text);
}

// The option text on a line of its own, then the description and the domain syntax.
void print_domain_help(const char* option, const char* title, bool region) {
  MESS_print(MESS_PRINT, " %-10s\n", option);
  MESS_print(MESS_PRINT, "             %s\n", title);
  MESS_print(MESS_PRINT, "               region=predefined region:\n");
  MESS_print(MESS_PRINT, "                  us,ne,at,se,mw,sp,nw,sw,etc\n");
  MESS_print(MESS_PRINT,
             "               proj=projection, clat=central latitude, clon=central longitude,\n");
  MESS_print(MESS_PRINT, "               nx,ny=number of gridpoints and dx,dy=grid spacing\n");
  if (region) MESS_print(MESS_PRINT, "               us,ne,at,se,mw,sp,nw,sw,var\n");
}

}  // namespace

// ---- Store

int RES_new(int index, const char* name, const char* data, DEF_convert cvt) {
  if (!name) return -1;
  res_obj* node = find_node(name);
  if (!node && !(node = add_node(index, name, cvt))) return -1;
  // Copied before the old value is freed: `data` may be (part of) that value.
  char* copy = copy_text(data);
  std::free(node->data);
  node->data = copy;
  node->cvt = cvt;
  node->index = index;
  return 0;
}

int RES_append(int index, const char* name, const char* data, DEF_convert cvt) {
  if (!name) return -1;
  res_obj* node = find_node(name);
  if (!node) return RES_new(index, name, data, cvt);
  if (!data) return 0;
  if (!node->data) {
    node->data = copy_text(data);
    return 0;
  }
  size_t old_len = std::strlen(node->data), add_len = std::strlen(data);
  auto* joined = static_cast<char*>(std::malloc(old_len + add_len + 2));
  if (!joined) return 0;  // the old value stays
  std::memcpy(joined, node->data, old_len);
  joined[old_len] = '\n';
  std::memcpy(joined + old_len + 1, data, add_len + 1);
  std::free(node->data);
  node->data = joined;
  return 0;
}

int RES_put(const char* name, const char* value) {
  return RES_new(kNoIndex, name, value, CV_string);
}

char* RES_get(const char* name) {
  res_obj* node = find_node(name);
  if (!node) return nullptr;
  return node->data ? node->data : state.empty_text;
}

int RES_getvals(const char* name, int* paramc, char*** paramv) {
  int ignored = 0;
  if (!paramc) paramc = &ignored;
  *paramc = 0;
  if (!paramv) return 0;
  *paramv = nullptr;
  res_obj* node = find_node(name);
  if (!node) return 0;
  parse_string(node->data, node->cvt == CV_strings ? '\n' : ',', paramc, paramv);
  return *paramc;
}

int RES_list() {
  for (res_obj* node = state.root.next; node; node = node->next) {
    if (node->data)
      MESS_print(MESS_PRINT_D, "%s: %s\n", node->name, node->data);
    else
      MESS_print(MESS_PRINT_D, "%s:\n", node->name);
  }
  return 0;
}

int RES_setCL(int argc, char** argv) {
  state.clargc = argc;
  state.clargv = argv;
  return 1;
}

char* RES_get_prog() {
  if (!state.clargv || state.clargc < 1) return nullptr;
  return state.clargv[0];
}

char* RES_get_progname(char* prog, size_t size) {
  const char* path = RES_get_prog();
  if (!path) path = "";
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  if (prog) {
    if (size > 0) copy_string(prog, size, base);  // a name longer than the buffer is cut
    return prog;
  }
  auto* made = static_cast<char*>(std::malloc(std::strlen(path) + 1));
  if (!made) return state.fallback_name;
  std::memcpy(made, base, std::strlen(base) + 1);
  return made;
}

res_obj* RES_first() { return state.root.next; }

const char* RES_unknown_option(int i) {
  if (i < 0 || static_cast<size_t>(i) >= state.unknown_options.size()) return nullptr;
  return state.unknown_options[i].c_str();
}

const RES_defobj* RES_get_table() { return state.table; }

void RES_reset() {
  res_obj* node = state.root.next;
  while (node) {
    res_obj* next = node->next;
    std::free(node->name);
    std::free(node->data);
    std::free(node);
    node = next;
  }
  state.root.next = nullptr;
  state.tail = &state.root;
  state.clargc = 0;
  state.clargv = nullptr;
  state.unknown_options.clear();
}

// ---- Definition table

int RES_fill_obj(RES_defobj* obj, const char* def, const char* env, const char* cmd,
                 DEF_convert cvt, void* out, int* num) {
  obj->def = def;
  obj->env = env;
  obj->cmd = cmd;
  obj->pos = 0;
  obj->cvt = cvt;
  obj->out = out;
  obj->num = num;
  return 1;
}

int RES_enter(RES_defobj* obj, res_type key) {
  for (const Row& row : kRows) {
    if (row.key != key) continue;
    RES_fill_obj(obj, row.def, row.env, row.cmd, row.cvt, nullptr, nullptr);
    obj->pos = row.pos;
    return 1;
  }
  obj->def = "";
  std::printf("%d\n", static_cast<int>(key));
  return 1;
}

// ---- Start-up

int RES_init(int argc, char** argv, const res_type* res_key, const res_type* res_pos) {
  FLAG_reset(-9999);
  for (RES_defobj& row : state.table) row = RES_defobj{};
  size_t rows = 0;
  for (const res_type* list : {res_key, res_pos}) {
    for (const res_type* key = list; key && *key != RES_null; ++key) {
      if (rows == RES_TABLE_MAX) {
        MESS_print(MESS_WARN, "RES_init: more than %zu resources, key %d ignored\n", RES_TABLE_MAX,
                   static_cast<int>(*key));
        continue;
      }
      RES_enter(&state.table[rows++], *key);
    }
  }
  state.table[rows].def = nullptr;  // the end row
  RES_decode(argc > 0 && argv ? argv[0] : nullptr, "Vek", argv ? argc : 0, argv, state.table);
  if (const char* tz = std::getenv("vektz")) DATE_set_TZ(tz);
  return 1;
}

int RES_decode(const char* progname, const char* cls, int argc, char** argv,
               RES_defobj* def_table) {
  (void)progname;  // the recorded command line names the program
  (void)cls;
  if (!argv) argc = 0;
  int rows = count_rows(def_table);
  Link link;

  RES_setCL(argc, argv);
  DEF_prog();
  if (const char* search = std::getenv("vekdefault")) {
    // A cut list could end in another directory's name, so an overlong one is refused.
    if (std::strlen(search) >= RES_VALUE_LEN)
      MESS_print(MESS_WARN, "RES_decode: vekdefault longer than %zu characters ignored\n",
                 RES_VALUE_LEN - 1);
    else
      RES_new(kNoIndex, "default", search, CV_string);
  }
  bool named = naming_pass(argc, argv);
  search_list_pass(def_table, rows, link, named);
  environment_pass(def_table, rows);
  state.unknown_options.clear();
  command_line_pass(argc, argv, def_table, rows, link);
  if (link.open) {
    char item[MQ_BODY_LEN];
    if (send_request(link, "quit", "quit")) read_to_end(link, item);
    link.open = false;
    MQ_end_deadline();
  }
  conversion_pass(def_table, rows);
  return 0;
}

// ---- Help

int RES_help_print(const char* name, const res_type* res_key, const res_type* res_pos) {
  if (!name) name = "";
  MESS_print(MESS_PRINT, "%s syntax (version:%s)\n", name, VEK_version());
  MESS_print(MESS_PRINT, "   %s [options...]\n", name);
  MESS_print(MESS_PRINT, "Keyed options...\n");
  print_help_line("-df file", "Resource/defaults file name");
  print_help_line("-na name", "Program name");
  for (const res_type* key = res_key; key && *key != RES_null; ++key) RES_help_item(*key);
  MESS_print(MESS_PRINT, "Positional options...\n");
  for (const res_type* key = res_pos; key && *key != RES_null; ++key) RES_help_item(*key);
  return 1;
}

int RES_help_item(res_type res) {
  switch (res) {
    case RES_message:
      print_help_line("-me level", "Message level to be displayed:");
      MESS_print(MESS_PRINT,
                 "               none,print,error,warn,mess,out1,*out2,out3,out4,debug\n");
      return 1;
    case RES_plot_domain:
      print_domain_help("-pd region or [proj],clat,clon[,nx,ny][,dx,dy]", "Output plot domain",
                        false);
      return 1;
    case RES_grid_domain:
      print_domain_help("-gd region or [proj],clat,clon[,nx,ny][,dx,dy]", "Grid domain", false);
      return 1;
    case RES_region:
      print_domain_help("-re region or [proj],clat,clon[,nx,ny][,dx,dy]",
                        "Region to be used for plotting and gridding", true);
      return 1;
    case RES_object_param:
      MESS_print(MESS_PRINT, " %-10s\n", "-oa smooth[,radinf,pass,conv,min]");
      MESS_print(MESS_PRINT, "             Objective analysis parameters\n");
      return 1;
    default:
      break;
  }
  for (const HelpLine& line : kHelpLines) {
    if (line.key != res) continue;
    print_help_line(line.option, line.text);
    return 1;
  }
  std::printf("%d\n", static_cast<int>(res));
  return 1;
}
