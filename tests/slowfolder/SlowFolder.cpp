// A FUSE file system that mirrors a folder, read-only, answering every call after a delay, as
// a network share or a phone does; the tests mount it to see that the program's window answers
// meanwhile. The delay, in milliseconds, is read from a file at every call, so a test can
// change it; SIGUSR1 makes every call hang until SIGUSR2; killing it pulls the mount. Every
// call is logged as "<call> <path> <caller's thread id>", a read with its size after, for the
// tests to count and to tell which thread of the program made it.
//   orvanta-slowfolder <mirrored folder> <mount point> <delay file> <log file> [fuse options]

#define FUSE_USE_VERSION 31

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string mirrored;
std::string delayFile;
std::atomic<bool> hung{false};
std::FILE* logFile = nullptr;
std::mutex logMutex;

std::chrono::milliseconds currentDelay()
{
    std::FILE* file = std::fopen(delayFile.c_str(), "r");
    long milliseconds = 0;
    if (file) {
        if (std::fscanf(file, "%ld", &milliseconds) != 1)
            milliseconds = 0;
        std::fclose(file);
    }
    return std::chrono::milliseconds(milliseconds);
}

// Every call waits its delay, then for as long as the storage hangs.
void answerSlowly(const char* call, const char* path, const std::string& detail = {})
{
    {
        const std::lock_guard lock(logMutex);
        std::fprintf(logFile, "%s %s %d%s\n", call, path, static_cast<int>(fuse_get_context()->pid),
                     detail.c_str());
        std::fflush(logFile);
    }
    std::this_thread::sleep_for(currentDelay());
    while (hung)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string real(const char* path)
{
    return mirrored + path;
}

int slowGetattr(const char* path, struct stat* status, fuse_file_info*)
{
    answerSlowly("getattr", path);
    return ::lstat(real(path).c_str(), status) == 0 ? 0 : -errno;
}

int slowReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                fuse_readdir_flags)
{
    answerSlowly("readdir", path);
    DIR* directory = ::opendir(real(path).c_str());
    if (!directory)
        return -errno;
    while (const dirent* entry = ::readdir(directory)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    ::closedir(directory);
    return 0;
}

int slowOpen(const char* path, fuse_file_info* info)
{
    answerSlowly("open", path);
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(real(path).c_str(), O_RDONLY);
    if (fd < 0)
        return -errno;
    info->fh = static_cast<uint64_t>(fd);
    // Every read reaches the file system, as on a share that the kernel does not cache.
    info->direct_io = 1;
    return 0;
}

int slowRead(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    answerSlowly("read", path, " " + std::to_string(size));
    const ssize_t got = ::pread(static_cast<int>(info->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int slowRelease(const char* path, fuse_file_info* info)
{
    answerSlowly("release", path);
    ::close(static_cast<int>(info->fh));
    return 0;
}

void* slowInit(fuse_conn_info*, fuse_config* config)
{
    // Nothing is cached: each lookup and each look at a file's state is a call.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FOLDER MOUNTPOINT DELAY_FILE LOG [FUSE OPTIONS]\n", argv[0]);
        return 2;
    }
    mirrored = argv[1];
    delayFile = argv[3];
    logFile = std::fopen(argv[4], "a");
    if (!logFile)
        return 2;
    std::signal(SIGUSR1, [](int) { hung = true; });
    std::signal(SIGUSR2, [](int) { hung = false; });

    fuse_operations operations{};
    operations.getattr = slowGetattr;
    operations.readdir = slowReaddir;
    operations.open = slowOpen;
    operations.read = slowRead;
    operations.release = slowRelease;
    operations.init = slowInit;

    // In the foreground, so that the test holds its process id; -o ro and the rest as given.
    std::vector<char*> fuseArgs{argv[0], const_cast<char*>("-f"), argv[2],
                                const_cast<char*>("-o"), const_cast<char*>("ro,default_permissions")};
    for (int i = 5; i < argc; ++i)
        fuseArgs.push_back(argv[i]);
    return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, nullptr);
}
