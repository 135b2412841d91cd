// A stand-in for jhead that can run confined: a compiled program (a confined tool may neither
// start a shell nor fork), whose behaviour is a small script that the test appends to a copy of
// this program's file. The copy reads its own file, which the confinement lets it read as the
// tool's binary. One command a line:
//
//   print TEXT        writes TEXT; \n \r \t \\ \0 and \xHH are escapes, $1 is the picture's path
//   repeat N TEXT     writes TEXT N times, in large writes
//   sleep MS          sleeps MS milliseconds
//   wait-for PATH     sleeps until PATH exists (a gate the test opens)
//   time              writes the clock's nanoseconds and a line break
//   count-args        writes how many arguments it was given and a line break
//   ignore-term       ignores SIGTERM from here on
//   abort             ends with SIGABRT
//   hang              sleeps until it is ended
//   loop              the lines after it repeat without end
//   if-arg TEXT CMD   runs the command CMD only when the picture's path contains TEXT

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kMarker = "\n#!orvanta-standin\n";

std::string readOwnFile(const char* path)
{
    std::string bytes;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

void writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            std::_Exit(1);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

std::string expand(std::string_view text, std::string_view picture)
{
    std::string out;
    for (std::size_t n = 0; n < text.size(); ++n) {
        if (text[n] == '$' && n + 1 < text.size() && text[n + 1] == '1') {
            out += picture;
            ++n;
        } else if (text[n] == '\\' && n + 1 < text.size()) {
            const char c = text[++n];
            if (c == 'n')
                out += '\n';
            else if (c == 'r')
                out += '\r';
            else if (c == 't')
                out += '\t';
            else if (c == '0')
                out += '\0';
            else if (c == 'x' && n + 2 < text.size()) {
                out += static_cast<char>(hexDigit(text[n + 1]) * 16 + hexDigit(text[n + 2]));
                n += 2;
            } else
                out += c;
        } else {
            out += text[n];
        }
    }
    return out;
}

void sleepMilliseconds(long long ms)
{
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/** Splits "word rest" at its first blank. */
std::pair<std::string_view, std::string_view> firstWord(std::string_view line)
{
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

int argumentCount = 0;

void run(std::string_view line, std::string_view picture)
{
    const auto [command, rest] = firstWord(line);
    if (command == "print") {
        writeAll(expand(rest, picture));
    } else if (command == "repeat") {
        const auto [count, text] = firstWord(rest);
        const std::string unit = expand(text, picture);
        unsigned long long left = std::strtoull(std::string(count).c_str(), nullptr, 10);
        std::string block;
        while (block.size() < 65536 && block.size() < left * unit.size())
            block += unit;
        const unsigned long long perBlock = block.size() / unit.size();
        for (; left >= perBlock && perBlock > 0; left -= perBlock)
            writeAll(block);
        for (; left > 0; --left)
            writeAll(unit);
    } else if (command == "sleep") {
        sleepMilliseconds(std::atoll(std::string(rest).c_str()));
    } else if (command == "wait-for") {
        const std::string path(rest);
        struct stat status {};
        while (::stat(path.c_str(), &status) != 0)
            sleepMilliseconds(5);
    } else if (command == "time") {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        writeAll(std::to_string(now.tv_sec) + std::to_string(now.tv_nsec) + "\n");
    } else if (command == "count-args") {
        writeAll(std::to_string(argumentCount) + "\n");
    } else if (command == "ignore-term") {
        std::signal(SIGTERM, SIG_IGN);
    } else if (command == "abort") {
        std::abort();
    } else if (command == "hang") {
        for (;;)
            ::pause();
    } else if (command == "if-arg") {
        const auto [text, then] = firstWord(rest);
        if (picture.find(text) != std::string_view::npos)
            run(then, picture);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = readOwnFile(argv[0]);
    const auto at = self.rfind(kMarker);
    if (at == std::string::npos)
        return 2;
    const std::string_view picture = argc > 1 ? argv[1] : "";
    argumentCount = argc - 1;
    std::vector<std::string_view> lines;
    std::string_view script = std::string_view(self).substr(at + kMarker.size());
    while (!script.empty()) {
        const auto end = script.find('\n');
        lines.push_back(script.substr(0, end));
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
    }
    std::size_t loopStart = lines.size();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n] == "loop")
            loopStart = n + 1;
        else
            run(lines[n], picture);
        if (n + 1 == lines.size() && loopStart < lines.size())
            n = loopStart - 1;
    }
    return 0;
}
