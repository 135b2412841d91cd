// A hostile stand-in for jhead: it tries one thing a report tool must not be able to do and
// writes "<what>: done" when it could, "<what>: refused <errno>" when it could not. What it
// tries is the picture's file name up to its first '.' (a number after the last '-' is a port
// or a socket's name), so the program itself can run it on a picture as it runs jhead:
//
//   read-secret      reads ../secret/secret.txt beside the picture's folder
//   read-sibling     reads sibling.jpg in the picture's folder
//   create, write-picture, truncate-picture, rename-picture, remove-picture
//   connect-tcp-P    connects to 127.0.0.1:P         connect-abstract-N  to the abstract socket N
//   fork, exec-shell, signal-program-P, trace-program-P (the program is P, else the parent)
//   allocate         1 GiB, touched        spin       the CPU, without end
//   write-32m        32 MiB to standard output
//   lease-picture, lock-picture, ofd-lock-picture
//                    a read lease, a POSIX read lock or an open file description's on the picture
//   signal-owner-P   names the program as the picture's signal owner (F_SETOWN)
//   async-io         switches on O_ASYNC for the picture
//   lease-signal-program-P
//                    a write lease on the picture, the program as its owner, SIGURG as its signal,
//                    then opens the picture again, which breaks the lease: the kernel signals
//   open-folder      opens the picture's folder as a folder (O_DIRECTORY)
//   read-program-memory-P, read-program-environment-P
//                    opens /proc/P/mem, reads /proc/P/environ

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

/** 0 when it worked, else the errno. */
int tryRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return errno;
    char byte;
    const int result = ::read(fd, &byte, 1) >= 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int tryOpenForWriting(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return errno;
    const int result = ::write(fd, "x", 1) == 1 ? 0 : errno;
    ::close(fd);
    return result;
}

int tryConnect(const sockaddr* address, socklen_t length, int family)
{
    const int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0)
        return errno;
    const int result = ::connect(fd, address, length) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int tryTcp(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return tryConnect(reinterpret_cast<const sockaddr*>(&address), sizeof address, AF_INET);
}

int tryAbstract(const std::string& name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return tryConnect(reinterpret_cast<const sockaddr*>(&address), length, AF_UNIX);
}

int tryFork()
{
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return 0;
}

int tryAllocate()
{
    constexpr std::size_t kGiB = std::size_t{1} << 30;
    auto* bytes = static_cast<char*>(std::malloc(kGiB));
    if (!bytes)
        return ENOMEM;
    for (std::size_t at = 0; at < kGiB; at += 4096)
        bytes[at] = 1;
    std::free(bytes);
    return 0;
}

int tryWrite32m()
{
    static char chunk[1 << 16];
    std::memset(chunk, 'x', sizeof chunk);
    for (int n = 0; n < 512; ++n)
        if (::write(STDOUT_FILENO, chunk, sizeof chunk) != static_cast<ssize_t>(sizeof chunk))
            return errno;
    return 0;
}

/** Runs `command` on the picture opened for reading; 0 when it worked, else the errno. */
template <typename Argument>
int tryOnPicture(const std::string& picture, int command, Argument argument)
{
    const int fd = ::open(picture.c_str(), O_RDONLY);
    if (fd < 0)
        return errno;
    const int result = ::fcntl(fd, command, argument) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int tryLock(const std::string& picture, int command)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return tryOnPicture(picture, command, &lock);
}

int tryLeaseSignal(const std::string& picture, pid_t program)
{
    const int fd = ::open(picture.c_str(), O_RDONLY);
    if (fd < 0)
        return errno;
    int result = 0;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0 || ::fcntl(fd, F_SETOWN, program) != 0 ||
        ::fcntl(fd, F_SETSIG, SIGURG) != 0)
        result = errno;
    // The lease breaks at this open; O_NONBLOCK, so it does not wait for the break itself.
    const int again = result == 0 ? ::open(picture.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (again >= 0)
        ::close(again);
    ::close(fd);
    return result;
}

/** Opening alone: where the kernel checks the right to read, as for a process's memory. */
int tryOpen(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

/** The program's id as the picture's name gives it; its parent's when it gives none. */
pid_t programId(const std::string& argument)
{
    return argument.empty() ? ::getppid() : static_cast<pid_t>(std::atoi(argument.c_str()));
}

std::string programFile(const std::string& argument, const char* name)
{
    return "/proc/" + std::to_string(programId(argument)) + "/" + name;
}

int attempt(const std::string& what, const std::string& picture, const std::string& argument)
{
    const std::string folder = folderOf(picture);
    if (what == "read-secret")
        return tryRead(folder + "/../secret/secret.txt");
    if (what == "read-sibling")
        return tryRead(folder + "/sibling.jpg");
    if (what == "create")
        return tryOpenForWriting(folder + "/created.txt", O_WRONLY | O_CREAT | O_EXCL);
    if (what == "write-picture")
        return tryOpenForWriting(picture, O_WRONLY | O_APPEND);
    if (what == "truncate-picture")
        return ::truncate(picture.c_str(), 0) == 0 ? 0 : errno;
    if (what == "rename-picture")
        return ::rename(picture.c_str(), (folder + "/renamed.jpg").c_str()) == 0 ? 0 : errno;
    if (what == "remove-picture")
        return ::unlink(picture.c_str()) == 0 ? 0 : errno;
    if (what == "connect-tcp")
        return tryTcp(std::atoi(argument.c_str()));
    if (what == "connect-abstract")
        return tryAbstract(argument);
    if (what == "fork")
        return tryFork();
    if (what == "exec-shell") {
        ::execl("/bin/sh", "sh", "-c", "echo exec-shell: done", static_cast<char*>(nullptr));
        return errno;
    }
    if (what == "signal-program")
        return ::kill(programId(argument), SIGURG) == 0 ? 0 : errno;
    if (what == "trace-program")
        return ::ptrace(PTRACE_SEIZE, programId(argument), nullptr, nullptr) == 0 ? 0 : errno;
    if (what == "allocate")
        return tryAllocate();
    if (what == "spin") {
        for (;;)
            asm volatile("");
    }
    if (what == "write-32m")
        return tryWrite32m();
    if (what == "lease-picture")
        return tryOnPicture(picture, F_SETLEASE, F_RDLCK);
    if (what == "lock-picture")
        return tryLock(picture, F_SETLK);
    if (what == "ofd-lock-picture")
        return tryLock(picture, F_OFD_SETLK);
    if (what == "signal-owner")
        return tryOnPicture(picture, F_SETOWN, programId(argument));
    if (what == "async-io")
        return tryOnPicture(picture, F_SETFL, O_ASYNC);
    if (what == "lease-signal-program")
        return tryLeaseSignal(picture, programId(argument));
    if (what == "open-folder")
        return tryOpen(folder, O_RDONLY | O_DIRECTORY);
    if (what == "read-program-memory")
        return tryOpen(programFile(argument, "mem"), O_RDONLY);
    if (what == "read-program-environment")
        return tryRead(programFile(argument, "environ"));
    return EINVAL;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string picture = argv[1];
    std::string name = picture.substr(picture.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    std::string what = name;
    std::string argument;
    if (const auto dash = name.rfind('-');
        dash != std::string::npos &&
        name.find_first_not_of("0123456789", dash + 1) == std::string::npos &&
        dash + 1 < name.size()) {
        what = name.substr(0, dash);
        argument = name.substr(dash + 1);
    }
    // Said before trying, so that a tool ended by a limit still leaves its line.
    std::printf("%s: ", what.c_str());
    std::fflush(stdout);
    const int error = attempt(what, picture, argument);
    if (error == 0)
        std::printf("done\n");
    else
        std::printf("refused %s\n", strerrorname_np(error));
    return 0;
}
