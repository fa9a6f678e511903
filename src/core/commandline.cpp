#include "commandline.h"

// Filled in with the command-line work.
