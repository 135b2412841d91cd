// The windows must not depend on the start-up that creates them.
#include "app/Startup.h"
