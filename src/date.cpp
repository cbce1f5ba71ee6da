// Placeholder until the module is written.
#include "vek/date.h"
#include <cstdlib>
#include <cstdio>

int DATE_init(Date* date) { (void)date; return 0; }

long DATE_num_sec(Date* date) { (void)date; return 0; }

int DATE_get_gmdate(long* secs, Date* date) { (void)secs; (void)date; return 0; }

long DATE_get_time(long* secs) { (void)secs; return 0; }

int DATE_is_leap(int year) { (void)year; return 0; }

int DATE_julian_monday(int year, int julian, int* month, int* day) { (void)year; (void)julian; (void)month; (void)day; return 0; }

int DATE_monday_julian(int year, int month, int day, int* julian) { (void)year; (void)month; (void)day; (void)julian; return 0; }

int DATE_set_TZ(const char* str) { (void)str; return 0; }

int DATE_print(M_type level, const Date* date) { (void)level; (void)date; return 0; }

int DATE_get_current_str(char* str) { (void)str; return 0; }

void DATE_reset_TZ() {   }

const char* DATE_month_upper(int month) { (void)month; return ""; }

const char* DATE_month_lower(int month) { (void)month; return ""; }

int DATE_decode_month(const char* str) { (void)str; return 0; }

int DATE_make_label(Date* date, char* str, size_t size) { (void)date; (void)str; (void)size; return 0; }

int DATE_make_label_valid_time(int fhour, Date* date, char* str, size_t size) { (void)fhour; (void)date; (void)str; (void)size; return 0; }

int DATE_make_label_for_time_mod(int fhour, const char* model, Date* date, char* str, size_t size) { (void)fhour; (void)model; (void)date; (void)str; (void)size; return 0; }

int DATE_format_label(char* str, const char* format, int fhour, const char* model, Date* date, size_t size) { (void)str; (void)format; (void)fhour; (void)model; (void)date; (void)size; return 0; }

char* DATE_fhour_label(char* str, int fhour, int flag, size_t size) { (void)str; (void)fhour; (void)flag; (void)size; return nullptr; }

int DATE_make_seq(Date* date, char* str) { (void)date; (void)str; return 0; }
