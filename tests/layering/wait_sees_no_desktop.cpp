// How a handler waits knows nothing of the desktop it waits on.
#include "desktop/OpenDialog.h"
