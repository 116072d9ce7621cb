// Resource identifiers shared by pitwright.rc and the program's C++ code.
#pragma once

#define IDI_PITWRIGHT 1
#define IDB_WARNING 2
