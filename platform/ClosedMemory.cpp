/*
 * Switches the process-wide dumpable flag through prctl; both classes act on that one flag, so
 * their lifetimes must nest.
 */
#include "platform/ClosedMemory.h"

#include <sys/prctl.h>

namespace orvanta {

ClosedMemory::ClosedMemory()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

ClosedMemory::~ClosedMemory()
{
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

OpenedMemory::OpenedMemory()
    : before_(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0))
{
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

OpenedMemory::~OpenedMemory()
{
    // A failed query gave -1, which is no state to restore.
    if (before_ >= 0)
        ::prctl(PR_SET_DUMPABLE, before_, 0, 0, 0);
}

} // namespace orvanta
