// vekfile: works out the names of the package's data files. The program itself lives in the
// library (driver.cpp), so that tests and other programs can reach every part of it.
#include "vek/driver.h"

int main(int argc, char** argv) { return VEKFILE_run(argc, argv); }
