// The desktop's services must not know the windows that use them.
#include "ui/Unit1.h"
