// Placeholder until the module is written.
#include "vek/files.h"
#include <cstdlib>
#include <cstdio>

int FILE_fullpath(const char* filename) { (void)filename; return 0; }

int FILE_add_path_delim(char* path, size_t size) { (void)path; (void)size; return 0; }

char* FILE_add_path(const char* path, const char* file, char* filename) { (void)path; (void)file; (void)filename; return nullptr; }

int FILE_add_user_path(const char* file, char* filename) { (void)file; (void)filename; return 0; }

int FILE_is_stdio(const char* file) { (void)file; return 0; }

int FILE_exist(const char* file) { (void)file; return 0; }

int FILE_is_dir(const char* file) { (void)file; return 0; }

long FILE_size(const char* file) { (void)file; return 0; }

int FILE_delete(const char* file) { (void)file; return 0; }

int FILE_make_dir(char* dir, int flag) { (void)dir; (void)flag; return 0; }

FILE* FILE_open(const char* file, const char* access) { (void)file; (void)access; return nullptr; }

int FILE_set_name(char* type) { (void)type; return 0; }

int FILE_set_key(char key, const char* str) { (void)key; (void)str; return 0; }

int FILE_set_time(const Date* datim) { (void)datim; return 0; }

int FILE_reset_time() {  return 0; }

const char* FILE_get_conv() {  return ""; }

const char* FILE_get_hconv() {  return ""; }

const char* FILE_get_ext() {  return ""; }

int FILE_get_min_size() {  return 0; }

const char* FILE_get_filename() {  return ""; }

int FILE_get_late_off() {  return 0; }

const char* FILE_get_key(char key) { (void)key; return ""; }

Date FILE_get_time() {  return Date{}; }

int FILE_set_file(const char* file, char* out_file) { (void)file; (void)out_file; return 0; }

int FILE_set_date(Date* datim, char* out_file) { (void)datim; (void)out_file; return 0; }

int FILE_hdr_set_date(Date* datim, char* out_file) { (void)datim; (void)out_file; return 0; }

long FILE_set_date_off(Date* datim, long offset, char* out_file) { (void)datim; (void)offset; (void)out_file; return 0; }

long FILE_get_offset() {  return 0; }

long FILE_set_current(const char* cur, char* filename) { (void)cur; (void)filename; return 0; }

int FILE_get_file_only(const char* prompt, char* outfile) { (void)prompt; (void)outfile; return 0; }

int FILE_list_file() {  return 0; }

int FILE_get_date(Date* datim) { (void)datim; return 0; }

int FILE_first(Date* datim) { (void)datim; return 0; }

int FILE_get_next(char* file) { (void)file; return 0; }

int FILE_next_file(char* file) { (void)file; return 0; }

int FILE_prev_file(char* file) { (void)file; return 0; }

long FILE_num_hour() {  return 0; }

long FILE_get_skip() {  return 0; }

void FILE_reset() {   }
