#pragma once

#include <string>

#include "platform/FileDescriptor.h"

namespace orvanta::test {

/**
 * What the hostile probe (tests/standin/Probe.cpp) tries to connect to: a TCP listener on the
 * loopback and a listener on an abstract Unix socket. Both are non-blocking, so accept() on
 * either tells at once whether a connection came.
 */
struct Listeners {
    /** Opens both; a step that fails is a fatal failure (ASSERT_NO_FATAL_FAILURE around it). */
    void open();

    /**
     * The name of the picture that makes the probe try `what`; the connecting attempts carry
     * the port or the socket's name in it, the attempts on the program this process's id (the
     * probe cannot ask for its parent's).
     */
    std::string pictureName(const std::string& what) const;

    FileDescriptor tcp;
    FileDescriptor abstract;
    int port = 0;
    std::string abstractName;
};

} // namespace orvanta::test
