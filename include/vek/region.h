// Plot and grid domains: decoding domain texts, projections, region files, the region menu
// and the built-in regions, and the station priority derived from a domain's size.
#pragma once

struct Domain {
  int proj;
  float plat;
  float plon;
  float param[5];
  float clat;
  float clon;
  float dx;
  float dy;
  int nx;
  int ny;
  int ellipse;
};

/// A region description from a region file holds at most 20 characters.
constexpr int DOM_DESC_LEN = 20;

struct MENU_item {
  char name[24];  // room for the built-in "Return to previous menu"; file descriptions: 20
  char abbr[6];   // region abbreviation, at most 5 characters
  int index;
  int disp[10];
};

/// Entries of the region menu.
constexpr int DOM_MENU_LEN = 23;
/// A domain text taken from a region file holds at most 79 characters; longer ones are refused.
constexpr int DOM_TEXT_LEN = 80;

/// Decode a domain text. Returns 1 (fields), 2 (a region), -1 (invalid), -9999 (missing).
int DOM_decode(const char* str, Domain* domain);
/// Try one layout of up to eight field codes (0 ends). Returns 0 when the words fit.
int DOM_set_params(int paramc, char** paramv, Domain* domain, int i1, int i2 = 0, int i3 = 0,
                   int i4 = 0, int i5 = 0, int i6 = 0, int i7 = 0, int i8 = 0);
/// The projection code of a projection word (-1 when unknown).
int DOM_proj_str(const char* proj);
/// Fill a built-in region. Returns 1, or 0 for an unknown name.
int DOM_get_def_region(const char* region, Domain* domain);
/// Find a region's domain text in a region file into `domstr` (80 bytes). Returns 1 or 0.
int DOM_search_file(const char* file, const char* str, char* domstr);
/// Read a region file into the region menu. Returns 1, or 0 when it cannot be opened.
int DOM_read_menu(const char* file);
/// Derive the station priority from a domain size and "stat_prior". Returns 0.
int DOM_set_base_prior(float size);
/// The station priority in force.
int DOM_get_prior();
/// The region menu (DOM_MENU_LEN entries).
const MENU_item* DOM_get_menu();
/// Every field -9999 except ellipse 0. Returns 0.
int DOM_init(Domain* domain);
/// Back to the start-up state (priority 3, built-in menu). For tests.
void DOM_reset();
