// The picture code must not know the windows that show it.
#include "ui/TImage.h"
