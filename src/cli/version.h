// Version information fixed when the programs are built.
#pragma once

#include "version_hash.h"  // PARENT_HASH_STR, written by the build

#define VERSION_MAJOR 0
#define VERSION_MINOR 1
#define VERSION_MICRO 0

#define VERSION_STRINGIFY2(x) #x
#define VERSION_STRINGIFY(x) VERSION_STRINGIFY2(x)
#ifdef DBG
#define VERSION_SUFFIX "d"
#else
#define VERSION_SUFFIX ""
#endif
#define VERSION_STR                                                                           \
    VERSION_STRINGIFY(VERSION_MAJOR) "." VERSION_STRINGIFY(VERSION_MINOR) "." VERSION_STRINGIFY( \
        VERSION_MICRO) VERSION_SUFFIX

#define BUILD_TIME_STR __TIME__
#define BUILD_DATE_STR __DATE__

// The contact address in the last line of both usage texts.
#define CONTACT_STR "Report bugs to <bugs@kovel.invalid>"
