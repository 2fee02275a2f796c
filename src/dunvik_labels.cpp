#include "dunvik.h"
