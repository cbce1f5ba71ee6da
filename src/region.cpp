// Plot and grid domains: turns a domain text ("us", "40,-90", "ps:60:-105,40,-90,30,20,1.5")
// into a Domain record by trying a fixed order of field layouts, looks regions up in region
// files and in the built-in table, keeps the region menu, and derives the station-plotting
// priority from the size of the domain.
#include "vek/region.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "owners.h"
#include "trust.h"
#include "vek/cty_tool.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"
#include "vek/system.h"
#include "vek/tools.h"

namespace {

constexpr int kMissing = -9999;
/// Region-file lines are read up to 500 characters (501-byte buffers).
constexpr int kLineLen = 500;
/// Nested region lookups allowed in one decoding; a deeper chain is taken as a loop.
constexpr int kMaxRegionDepth = 5;
/// The region menu takes entries 1 to 19 from a file.
constexpr int kMenuFileEnd = 20;
/// The abbreviation field of a menu entry holds 5 characters.
constexpr size_t kAbbrMax = sizeof(MENU_item::abbr) - 1;
/// Program flag that records the outcome of the last domain decoding.
constexpr int kDomainFlag = 5;

MENU_item menu_item(const char* name, const char* abbr, int index, int disp) {
  MENU_item item{};
  copy_string(item.name, sizeof item.name, name);
  copy_string(item.abbr, sizeof item.abbr, abbr);
  item.index = index;
  item.disp[0] = disp;
  return item;
}

std::array<MENU_item, DOM_MENU_LEN> builtin_menu() {
  std::array<MENU_item, DOM_MENU_LEN> menu{};
  menu[0] = menu_item("Return to previous menu", "back", 1, 1);
  menu[1] = menu_item("Contiguous US", "us", 1, 1);
  menu[2] = menu_item("New England", "ne", 1, 1);
  menu[3] = menu_item("Atlantic", "at", 1, 1);
  menu[4] = menu_item("Southeastern", "se", 1, 1);
  menu[5] = menu_item("Midwestern", "mw", 1, 1);
  menu[6] = menu_item("Southern Plains", "sp", 1, 1);
  menu[7] = menu_item("Northwestern", "nw", 1, 1);
  menu[8] = menu_item("Southwestern", "sw", 1, 1);
  menu[9] = menu_item("Variable", "var", 1, 1);
  return menu;
}

struct RegionState {
  int prior = 3;                                              // station-plotting priority
  std::array<MENU_item, DOM_MENU_LEN> menu = builtin_menu();  // the region menu
  bool menu_read = false;     // the first DOM_read_menu clears the built-in entries
  int region_depth = 0;       // nested region decodings in progress
  bool chain_cut = false;     // this decoding was stopped at the nesting bound
  bool chain_warned = false;  // ... and its invalid-domain warning has been printed
};
RegionState state;

Stream open_region_file(const char* file) {
  char name[FILE_NAME_LEN] = "";
  // A name that does not fit (already warned about) or an empty one names no region file;
  // an empty name would otherwise read standard input.
  if (!file || !*file || !FILE_add_path(RES_get("file_path"), file, name)) return Stream();
  FILE* f = TRUST_open_read(name, TRUST_NAMED);
  if (!f) {
    MESS_print(MESS_DEBUG_D, "Unable to open region file: %s\n", TRUST_escape(name).c_str());
    return Stream();
  }
  return Stream(f);
}

bool scan_float(const char* word, float* out) { return sscanf(word, "%f", out) == 1; }
bool scan_int(const char* word, int* out) { return sscanf(word, "%d", out) == 1; }

// The integer part of a value, or missing when it has none that fits an int.
int truncate_to_int(float v) {
  if (!std::isfinite(v) || v >= 2147483520.0f || v <= -2147483520.0f) return kMissing;
  return static_cast<int>(v);
}

// Code 1: the projection word, with "ps:plon" or "ps[:e]:plat:plon:param..." parts.
int set_projection(const char* word, Domain* d) {
  d->proj = DOM_proj_str(word);
  if (d->proj == -1) {
    d->proj = 1;
    return 1;
  }
  const WordList parts = WordList::split(word, ':');
  if (parts.count() == 2) {
    scan_float(parts[1], &d->plon);
    return 0;
  }
  int i = 1;
  if (i < parts.count() && std::strcmp(parts[i], "e") == 0) {
    d->ellipse = 1;
    ++i;
  }
  // An empty or non-numeric part leaves its field missing.
  float* fields[] = {&d->plat, &d->plon, &d->param[0], &d->param[1], &d->param[2], &d->param[3]};
  for (float* field : fields) {
    if (i >= parts.count()) break;
    scan_float(parts[i++], field);
  }
  return 0;
}

// Code 4: "id:IDENT" looked up in sao.cty, or "id:FILE:IDENT" in FILE.
int set_station(const char* word, Domain* d) {
  if (strnicmp(word, "id:", 3) != 0) return 4;
  std::string_view rest(word + 3);
  std::string file = "sao.cty";
  std::string ident(rest);
  // The identifier follows the last ':' so that a file name may itself hold one.
  if (size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    file = std::string(rest.substr(0, colon));
    ident = std::string(rest.substr(colon + 1));
  }
  return CTY_get_loc(file.c_str(), ident.c_str(), &d->clat, &d->clon) ? 0 : 4;
}

// Code 11: a region from a region file ("fi:FILE", "FILE:ABBR", "FILE:" loads the menu),
// from vek.reg, or built in.
int set_region(const char* word, Domain* d) {
  if (std::strncmp(word, "id:", 3) == 0) return 11;
  std::string_view w(word);
  char domstr[DOM_TEXT_LEN] = "";
  int found = 0;
  if (w.starts_with("fi:")) {
    found = DOM_search_file(word + 3, nullptr, domstr);
  } else if (size_t colon = w.rfind(':'); colon != std::string_view::npos) {
    std::string file(w.substr(0, colon));
    std::string abbr(w.substr(colon + 1));
    if (abbr.empty()) {
      DOM_read_menu(file.c_str());
      FLAG_set(kDomainFlag, 0);  // only the menu was loaded: no domain
      return 0;
    }
    found = DOM_search_file(file.c_str(), abbr.c_str(), domstr);
  } else {
    found = DOM_search_file("vek.reg", word, domstr);
    if (!found) {
      int builtin = DOM_get_def_region(word, d);
      if (!builtin) d->proj = -1;
      FLAG_set(kDomainFlag, builtin);
      return 0;
    }
  }
  if (!found) {
    FLAG_set(kDomainFlag, 0);  // a region file without the region: no domain
    return 0;
  }
  // A region whose text names a region again nests; a chain this deep is a loop, and the
  // whole decoding is refused as invalid rather than recursing without end.
  if (state.region_depth >= kMaxRegionDepth) {
    state.chain_cut = true;
    return 11;
  }
  ++state.region_depth;
  int result = DOM_decode(domstr, d);
  --state.region_depth;
  FLAG_set(kDomainFlag, result);
  if (result == -1 && state.chain_cut) return 11;
  return 0;
}

int set_field(int code, const char* word, Domain* d) {
  switch (code) {
    case 1:
      return set_projection(word, d);
    case 3:
      return scan_float(word, &d->plon) ? 0 : code;
    case 4:
      return set_station(word, d);
    case 5:
      return scan_float(word, &d->clat) ? 0 : code;
    case 6:
      return scan_float(word, &d->clon) ? 0 : code;
    case 7:
      return scan_int(word, &d->nx) ? 0 : code;
    case 8:
      return scan_int(word, &d->ny) ? 0 : code;
    case 9:
      return scan_float(word, &d->dx) ? 0 : code;
    case 10:
      return scan_float(word, &d->dy) ? 0 : code;
    case 11:
      return set_region(word, d);
    default:
      return code;
  }
}

void grid_25x17(Domain* d) {
  d->nx = 25;
  d->ny = 17;
}

void spacing(Domain* d, float step) { d->dx = d->dy = step; }

// One field layout tried by DOM_decode, with the defaults it fills after a fit.
struct Layout {
  std::array<int, 8> codes;
  const char* trace;
  void (*defaults)(Domain*);
};

const Layout kLayouts[] = {
    {{1, 7, 8}, "proj,nx,ny", [](Domain*) {}},
    {{1, 3, 5, 6, 7, 8, 9, 10}, "proj,plon,clat,clon,nx,ny,dx,dy", [](Domain*) {}},
    {{1, 5, 6, 7, 8, 9, 10}, "proj,clat,clon,nx,ny,dx,dy", [](Domain*) {}},
    {{1, 3, 5, 6, 9, 10}, "proj,plon,clat,clon,dx,dy", [](Domain* d) { grid_25x17(d); }},
    {{1, 5, 6, 7, 8, 9}, "proj,clat,clon,nx,ny,dx", [](Domain* d) { d->dy = d->dx; }},
    {{5, 6, 7, 8, 9, 10}, "clat,clon,nx,ny,dx,dy", [](Domain* d) { d->proj = 1; }},
    {{1, 5, 6, 9, 10}, "proj,clat,clon,dx,dy", [](Domain* d) { grid_25x17(d); }},
    {{5, 6, 7, 8, 9},
     "clat,clon,nx,ny,dx",
     [](Domain* d) {
       d->proj = 1;
       d->dy = d->dx;
     }},
    {{1, 5, 6, 9},
     "proj,clat,clon,dx",
     [](Domain* d) {
       grid_25x17(d);
       d->dy = d->dx;
     }},
    {{5, 6, 7, 8},
     "clat,clon,nx,ny",
     [](Domain* d) {
       d->proj = 1;
       spacing(d, 1.2f);
     }},
    {{5, 6, 9},
     "clat,clon,dx",
     [](Domain* d) {
       d->proj = 1;
       grid_25x17(d);
       d->dy = d->dx;
     }},
    {{1, 5, 6},
     "proj,clat,clon",
     [](Domain* d) {
       if (d->proj == 51) {  // size,NX,NY read as centre fields
         d->nx = truncate_to_int(d->clat);
         d->ny = truncate_to_int(d->clon);
         d->clat = d->clon = kMissing;
         return;
       }
       spacing(d, d->proj == 50 ? 1.0f : 1.2f);
       grid_25x17(d);
     }},
    {{5, 6},
     "clat,clon",
     [](Domain* d) {
       d->proj = 1;
       grid_25x17(d);
       spacing(d, 1.2f);
     }},
    {{4},
     "id:###",
     [](Domain* d) {
       d->proj = 1;
       grid_25x17(d);
       spacing(d, 1.2f);
     }},
};

int try_layout(const WordList& words, Domain* d, const std::array<int, 8>& c) {
  return DOM_set_params(words.count(), words.words(), d, c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                        c[7]);
}

float domain_size(const Domain* d) { return (static_cast<float>(d->ny) - 1.0f) * d->dy; }

struct ProjWord {
  const char* word;
  int len;  // prefix length compared; 0 compares the whole word
  int code;
};

const ProjWord kProjWords[] = {
    {"ll", 2, 2},     {"lat", 3, 2},    {"polar", 5, 1},  {"ps", 2, 1},          {"sat", 3, 9},
    {"lamb", 4, 4},   {"lc", 2, 4},     {"la", 2, 8},     {"gn", 2, 6},          {"or", 2, 5},
    {"mo", 2, 7},     {"me", 2, 3},     {"pix", 3, 99},   {"xy", 2, 20},         {"xlogy", 5, 22},
    {"xlogp", 5, 22}, {"cat", 3, 24},   {"skewt", 5, 40}, {"ema", 3, 42},        {"teph", 4, 43},
    {"rteph", 5, 44}, {"therm", 5, 40}, {"stuve", 5, 41}, {"hodo", 4, 23},       {"vert", 4, 22},
    {"xp", 0, 25},    {"zoom", 4, 50},  {"size", 4, 51},  {"miss", 0, kMissing},
};

struct BuiltinRegion {
  const char* name;
  float clat, clon, step;
};

const BuiltinRegion kBuiltinRegions[] = {
    {"us", 39.0f, -97.0f, 2.3f},  {"ne", 42.0f, -76.0f, 0.9f},  {"at", 37.0f, -82.0f, 0.9f},
    {"se", 31.0f, -88.0f, 1.1f},  {"mw", 43.0f, -93.0f, 1.1f},  {"sp", 32.5f, -100.0f, 1.2f},
    {"nw", 44.0f, -112.0f, 1.0f}, {"sw", 37.0f, -112.0f, 1.0f},
};

}  // namespace

int DOM_init(Domain* domain) {
  if (!domain) return 0;
  domain->proj = kMissing;
  domain->plat = domain->plon = kMissing;
  for (float& p : domain->param) p = kMissing;
  domain->clat = domain->clon = kMissing;
  domain->dx = domain->dy = kMissing;
  domain->nx = domain->ny = kMissing;
  domain->ellipse = 0;
  return 0;
}

int DOM_decode(const char* str, Domain* domain) {
  if (!domain) return -1;
  DOM_init(domain);
  if (!str || !*str || stricmp(str, "miss") == 0) return kMissing;
  if (state.region_depth == 0) {
    state.chain_cut = false;
    state.chain_warned = false;
  }

  const WordList words = WordList::split(str, ',');
  MESS_print(MESS_DEBUG_C, "******** PARSING DOMAIN: %d %s\n", words.count(), str);

  bool size_form = words.count() > 0 && DOM_proj_str(words[0]) == 51;
  for (const Layout& layout : kLayouts) {
    if (&layout == &kLayouts[0] && !size_form) continue;
    if (try_layout(words, domain, layout.codes) != 0) continue;
    layout.defaults(domain);
    MESS_print(MESS_DEBUG_C, "%2d %s\n", 0, layout.trace);
    FLAG_set(kDomainFlag, 1);
    FILE_set_key('r', str);
    DOM_set_base_prior(domain_size(domain));
    return 1;
  }

  int result;
  int fit = DOM_set_params(words.count(), words.words(), domain, 11);
  if (fit == 0) {
    MESS_print(MESS_DEBUG_C, "%2d reg:REG\n", fit);
    result = 2;
  } else {
    // A region loop fails every level of the chain; the user is told once.
    if (!state.chain_warned) MESS_print(MESS_WARN, "DOM_decode: Invalid plot domain\n");
    if (state.chain_cut) state.chain_warned = true;
    result = -1;
  }
  FLAG_set(kDomainFlag, result);
  FILE_set_key('r', str);
  DOM_set_base_prior(domain_size(domain));
  return result;
}

int DOM_set_params(int paramc, char** paramv, Domain* domain, int i1, int i2, int i3, int i4,
                   int i5, int i6, int i7, int i8) {
  if (paramc <= 0 || !paramv || !domain) return -1;
  std::vector<int> codes;
  for (int code : {i1, i2, i3, i4, i5, i6, i7, i8}) {
    if (code == 0) break;
    codes.push_back(code);
  }
  // A station word in the clat position gives both coordinates.
  for (size_t i = 0; i < codes.size() && i < static_cast<size_t>(paramc); ++i) {
    if (codes[i] != 5 || strnicmp(paramv[i], "id:", 3) != 0) continue;
    codes[i] = 4;
    if (i + 1 < codes.size() && codes[i + 1] == 6) codes.erase(codes.begin() + i + 1);
  }
  if (codes.size() != static_cast<size_t>(paramc)) return -1;

  DOM_init(domain);
  if (stricmp(paramv[0], "miss") == 0 || stricmp(paramv[0], "none") == 0) return 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    int failed = set_field(codes[i], paramv[i], domain);
    if (failed != 0) return failed;
  }
  return 0;
}

int DOM_proj_str(const char* proj) {
  if (!proj) return -1;
  for (const ProjWord& p : kProjWords) {
    bool match = p.len == 0 ? stricmp(proj, p.word) == 0 : strnicmp(proj, p.word, p.len) == 0;
    if (match) return p.code;
  }
  return -1;
}

int DOM_get_def_region(const char* region, Domain* domain) {
  if (!domain) return 0;
  domain->proj = 1;
  grid_25x17(domain);
  spacing(domain, 1.2f);
  if (!region) return 0;
  bool known = false;
  for (const BuiltinRegion& r : kBuiltinRegions) {
    if (stricmp(region, r.name) != 0) continue;
    domain->clat = r.clat;
    domain->clon = r.clon;
    spacing(domain, r.step);
    known = true;
    break;
  }
  if (!known && stricmp(region, "var") == 0) {
    domain->clat = VEK_promptf("Enter the central latitude: ");
    domain->clon = VEK_promptf("Enter the central longitude: ");
    known = true;
  }
  if (!known) return 0;
  domain->plon = domain->clon;
  DOM_set_base_prior(domain_size(domain));
  FLAG_set(kDomainFlag, 1);
  return 1;
}

int DOM_search_file(const char* file, const char* str, char* domstr) {
  Stream in = open_region_file(file);
  if (!in) return 0;
  char line[kLineLen + 1];
  while (fgetnline_cut(in.get(), line, kLineLen) >= 0) {
    if (line[0] == '#') continue;
    char abbr[kLineLen + 1];
    char text[kLineLen + 1];
    int n = sscanf(line, "%500s %*s %*d %500s", abbr, text);
    if (n < 1) return 0;
    // A line with fewer than four fields gives its first word, whatever was asked for.
    const char* found = n == 1 ? abbr : text;
    if (n >= 2 && str && stricmp(str, abbr) != 0) continue;
    // A cut domain text would describe another domain: the region is refused instead.
    if (std::strlen(found) >= static_cast<size_t>(DOM_TEXT_LEN)) {
      MESS_print(MESS_WARN, "DOM_search_file: Domain text of %s longer than %d characters\n", abbr,
                 DOM_TEXT_LEN - 1);
      return 0;
    }
    if (!domstr) return 1;
    copy_string(domstr, DOM_TEXT_LEN, found);
    return 1;
  }
  return 0;
}

int DOM_read_menu(const char* file) {
  if (!state.menu_read) {
    for (int i = 1; i < kMenuFileEnd; ++i) state.menu[i] = MENU_item{};
    state.menu_read = true;
  }
  Stream in = open_region_file(file);
  if (!in) return 0;
  // Read a line at a time, like the region search: comments are skipped, and a line short
  // of fields cannot take them from the next one.
  char line[kLineLen + 1];
  int entry = 1;
  while (entry < kMenuFileEnd && fgetnline_cut(in.get(), line, kLineLen) >= 0) {
    if (line[0] == '#') continue;
    char abbr[kLineLen + 1];
    char desc[kLineLen + 1];
    int flag = 0;
    if (sscanf(line, "%500s %500s %d", abbr, desc, &flag) < 3 || flag == 0) continue;
    // A cut abbreviation would select another region: such a line is left out of the menu.
    if (std::strlen(abbr) > kAbbrMax) {
      MESS_print(MESS_WARN, "DOM_read_menu: Region abbreviation longer than %zu characters: %s\n",
                 kAbbrMax, abbr);
      continue;
    }
    MENU_item& item = state.menu[entry];
    item = MENU_item{};
    copy_string(item.abbr, sizeof item.abbr, abbr);
    // The description is only shown, so a longer one is cut to its 20 characters.
    copy_string(item.name, DOM_DESC_LEN + 1, desc);
    fill_string(item.name, '_', ' ');
    item.disp[0] = flag;
    item.index = entry;
    ++entry;
  }
  state.menu[entry] = MENU_item{};
  return 1;
}

int DOM_set_base_prior(float size) {
  int prior = 6;
  if (size > 50)
    prior = 1;
  else if (size > 25)
    prior = 2;
  else if (size > 12.5)
    prior = 3;
  else if (size > 6.25)
    prior = 4;
  else if (size > 3)
    prior = 5;
  if (const char* adjust = RES_get("stat_prior")) {
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if ((adjust[0] == '+' || adjust[0] == '-') && digit(adjust[1]))
      prior += (adjust[0] == '+' ? 1 : -1) * (adjust[1] - '0');
    else if (digit(adjust[0]))
      prior = adjust[0] - '0';
  }
  state.prior = prior;
  return 0;
}

int DOM_get_prior() { return state.prior; }

const MENU_item* DOM_get_menu() { return state.menu.data(); }

void DOM_reset() { state = RegionState{}; }
