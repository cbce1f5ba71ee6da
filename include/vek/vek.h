// Every public interface of the vek library.
#pragma once

#include "vek/cty_read.h"
#include "vek/cty_tool.h"
#include "vek/date.h"
#include "vek/def_read.h"
#include "vek/driver.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/mqueue.h"
#include "vek/region.h"
#include "vek/resrc.h"
#include "vek/status.h"
#include "vek/string.h"
#include "vek/system.h"
#include "vek/tools.h"
#include "vek/var_tool.h"
