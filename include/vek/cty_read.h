// Reading records of the city database, one open database at a time.
#pragma once

struct CTY_data {
  char name[21];
  char state[3];
  char region[3];
  char id[10];
  int prior;
  char mos;
  char ua;
  float lat;
  float lon;
  float el;
  int wmo;
  int num;
};

/// Open a database for reading (f_access 0) or writing (1). Returns its descriptor or -1.
int CTY_open(const char* filename, int f_access, int f_type);
/// Read the next record. Returns the number of fields read, or -1 at the end or when closed.
int CTY_read(int city_fd, CTY_data* city);
/// Go back to the first record. Returns 0, or -1 when no database is open.
int CTY_rewind();
/// Close the database. Returns 0, or -1 when none is open.
int CTY_close();
