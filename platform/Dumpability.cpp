/*
 * Flips the process-wide dumpable flag through prctl on construction and again on destruction, so
 * overlapping guards must end in reverse order.
 */
#include "platform/Dumpability.h"

#include <sys/prctl.h>

namespace orvanta {

NotDumpable::NotDumpable()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

NotDumpable::~NotDumpable()
{
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

DumpableAgain::DumpableAgain()
    : before_(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0))
{
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

DumpableAgain::~DumpableAgain()
{
    // A negative value means the read failed, leaving no earlier state to restore.
    if (before_ >= 0)
        ::prctl(PR_SET_DUMPABLE, before_, 0, 0, 0);
}

} // namespace orvanta
