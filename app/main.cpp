/*
 * Hands the command line to runOrvanta and returns its result as the exit status.
 */
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return orvanta::runOrvanta(argc, argv);
}
