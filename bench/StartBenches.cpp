// start: from exec to the main window's first paint reaching the X server, for the program and
// for a bare Qt window built with the same Qt, on an Xvfb of the figure's own.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/Stopwatch.h"

extern char** environ;

namespace orvanta::bench {

namespace {

constexpr double kStartAllowance = 1.2;
constexpr int kStartRepetitions = 15;
constexpr int kWaitMs = 10000;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            int displayFd = -1)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (displayFd >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

/** Ends a started process: asked first, as at log-out, then killed if it does not end. */
void endProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int waited = 0; waited < 5000; waited += 2) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

/** This process's environment with the display set to `display` and every other choice of
 *  platform taken out, so that both programs run on X11 the same way. */
std::vector<std::string> environmentFor(const std::string& display)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name != "DISPLAY" && name != "QT_QPA_PLATFORM" && name != "WAYLAND_DISPLAY" &&
            name != "XDG_SESSION_TYPE")
            environment.push_back(text);
    }
    environment.push_back("DISPLAY=" + display);
    return environment;
}

/**
 * An Xvfb with no other client, watched through a Damage object on its root window, which
 * hears of drawing in every window on the screen: the first paint any program makes there.
 */
class WatchedXvfb {
public:
    WatchedXvfb()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for Xvfb");
        server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten",
                         "tcp", "-noreset"},
                        environmentFor(""), pipe[1]);
        ::close(pipe[1]);
        std::string number;
        char c = 0;
        pollfd ready{pipe[0], POLLIN, 0};
        while (::poll(&ready, 1, kWaitMs) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (server_ < 0 || number.empty())
            throw std::runtime_error("Xvfb did not start");
        display_ = ":" + number;
        connection_ = ::xcb_connect(display_.c_str(), nullptr);
        if (::xcb_connection_has_error(connection_))
            throw std::runtime_error("cannot connect to Xvfb");
        const xcb_query_extension_reply_t* extension =
            ::xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!extension || !extension->present)
            throw std::runtime_error("Xvfb has no DAMAGE extension");
        damageNotify_ = extension->first_event + XCB_DAMAGE_NOTIFY;
        std::free(::xcb_damage_query_version_reply(
            connection_, ::xcb_damage_query_version(connection_, 1, 1), nullptr));
        root_ = ::xcb_setup_roots_iterator(::xcb_get_setup(connection_)).data->root;
        damage_ = ::xcb_generate_id(connection_);
        ::xcb_damage_create(connection_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        ::xcb_flush(connection_);
    }
    ~WatchedXvfb()
    {
        if (connection_)
            ::xcb_disconnect(connection_);
        if (server_ > 0)
            endProcess(server_);
    }
    WatchedXvfb(const WatchedXvfb&) = delete;
    WatchedXvfb& operator=(const WatchedXvfb&) = delete;

    /** Milliseconds from just before the program's exec to the first paint on the screen; the
     *  program is ended afterwards, and its windows gone. */
    double msToFirstPaint(const std::string& program)
    {
        forgetDamage();
        const Stopwatch watch;
        const pid_t pid = spawn({program}, environmentFor(display_));
        if (pid < 0)
            throw std::runtime_error("cannot start " + program);
        const bool painted = awaitDamage(pid);
        const double ms = watch.ms();
        endProcess(pid);
        if (!painted)
            throw std::runtime_error(program + " painted nothing");
        return ms;
    }

private:
    // A window that goes leaves the root's background painted where it was: waited for and
    // dropped, so that only the next program's paint counts.
    void forgetDamage()
    {
        for (int waited = 0; waited < kWaitMs; waited += 2) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                ::xcb_query_tree_reply(connection_, ::xcb_query_tree(connection_, root_), nullptr),
                &std::free);
            if (!tree || ::xcb_query_tree_children_length(tree.get()) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::xcb_damage_subtract(connection_, damage_, XCB_NONE, XCB_NONE);
        std::free(
            ::xcb_get_input_focus_reply(connection_, ::xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = ::xcb_poll_for_event(connection_))
            std::free(event);
    }

    bool awaitDamage(pid_t pid)
    {
        const Stopwatch waited;
        pollfd ready{::xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (waited.ms() < kWaitMs) {
            while (xcb_generic_event_t* event = ::xcb_poll_for_event(connection_)) {
                const bool damage = (event->response_type & 0x7f) == damageNotify_;
                std::free(event);
                if (damage)
                    return true;
            }
            if (::xcb_connection_has_error(connection_) || ::waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            ::poll(&ready, 1, 20);
        }
        return false;
    }

    pid_t server_ = -1;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_damage_damage_t damage_ = 0;
    uint8_t damageNotify_ = 0;
};

void startFigure(benchmark::State& state)
{
    std::optional<WatchedXvfb> screen;
    try {
        screen.emplace();
        screen->msToFirstPaint(ORVANTA_PROGRAM);
        screen->msToFirstPaint(ORVANTA_BARE_WINDOW);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    for (auto _ : state) {
        TimedPair pair;
        try {
            pair = timeInTurn([&] { return screen->msToFirstPaint(ORVANTA_PROGRAM); },
                              [&] { return screen->msToFirstPaint(ORVANTA_BARE_WINDOW); });
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            break;
        }
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, kStartAllowance * pair.reference);
    }
}

} // namespace

void registerStartBenches()
{
    registerFigure({"start", "ms", "bare Qt window", "1.2 x bare"},
                   repetitionsFor(kStartRepetitions), startFigure);
}

} // namespace orvanta::bench
