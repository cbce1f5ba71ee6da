// Placeholder until the module is written.
#include "vek/mqueue.h"
#include <cstdlib>
#include <cstdio>

int MQ_open(int num) { (void)num; return 0; }

int MQ_connect(int msgqid) { (void)msgqid; return 0; }

int MQ_put(int msgqid, int conn_id, const char* format, ...) { (void)msgqid; (void)conn_id; (void)format; return 0; }

int MQ_get(int msgqid, int conn_id, char* item) { (void)msgqid; (void)conn_id; (void)item; return 0; }

int MQ_clear(int msgqid, int index) { (void)msgqid; (void)index; return 0; }

int MQ_enable_alarm() {  return 0; }

int MQ_disable_alarm() {  return 0; }

void MQ_intrp(int sig) { (void)sig;  }
