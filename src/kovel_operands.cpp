#include "kovel.h"
