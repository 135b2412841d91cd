// Running jhead must not depend on the window that shows its report.
#include "ui/Unit1.h"
