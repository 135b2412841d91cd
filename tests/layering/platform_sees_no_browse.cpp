// The layer over the operating system uses nothing of the program's own.
#include "browse/FileList.h"
