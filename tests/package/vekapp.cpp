// Uses the installed vek library: builds the name of a surface file from a template and a
// date, and prints it with the library's version.
#include <cstdio>

#include "vek/vek.h"

int main() {
  char type[] = "@sfc/%Y%m%d%h_sao.dat";
  FILE_set_name(type);
  Date date = {2026, 12, 7, VEK_MISSING, VEK_MISSING, 6, 0, 0};
  char name[FILE_NAME_LEN] = "";
  FILE_set_date(&date, name);
  std::printf("vek %s: %s\n", VEK_version(), name);
  return name[0] ? 0 : 1;
}
