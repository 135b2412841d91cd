#include "support/Listeners.h"

#include <cstddef>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvanta::test {

void Listeners::open()
{
    tcp = FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(tcp.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(tcp.get(), 4), 0);
    ASSERT_EQ(::getsockname(tcp.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);

    // Digits only: the probe reads the name after the last '-' of its picture's name, up to the
    // first '.'. The count keeps the names of one process apart when it runs several tests.
    static int opened = 0;
    abstractName = std::to_string(::getpid()) + std::to_string(++opened);
    abstract = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    abstractName.copy(local.sun_path + 1, abstractName.size());
    const auto size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
    ASSERT_EQ(::bind(abstract.get(), reinterpret_cast<sockaddr*>(&local), size), 0);
    ASSERT_EQ(::listen(abstract.get(), 4), 0);
}

std::string Listeners::pictureName(const std::string& what) const
{
    std::string name = what;
    if (what == "connect-tcp")
        name += "-" + std::to_string(port);
    else if (what == "connect-abstract")
        name += "-" + abstractName;
    else if (what.find("-program") != std::string::npos || what == "signal-owner")
        name += "-" + std::to_string(::getpid());
    return name + ".jpg";
}

} // namespace orvanta::test
