#pragma once

namespace orvanta {

/**
 * While it lives, this process is not dumpable: another process of the same user that may not
 * trace it (a confined tool among them, also where Landlock is missing) can read neither its
 * memory nor its environment nor its open files through /proc, nor attach to it. It costs
 * debugging: no debugger attaches to the running program (one that starts it still works), and
 * a crash leaves no core dump for systemd-coredump or any other crash reporter. Made once, at
 * start-up; undone as it goes, when every tool has ended, so that a leak checker at exit (the
 * sanitizer builds') can still attach.
 */
class NotDumpable {
public:
    NotDumpable();
    ~NotDumpable();
    NotDumpable(const NotDumpable&) = delete;
    NotDumpable& operator=(const NotDumpable&) = delete;
};

/**
 * While it lives, this process is dumpable again, as it was before a NotDumpable: for the
 * moment the desktop's portal looks at who asks (it opens /proc/<pid>/root, which a process that
 * is not dumpable refuses to the user's other processes). Put back as it was when it goes.
 */
class DumpableAgain {
public:
    DumpableAgain();
    ~DumpableAgain();
    DumpableAgain(const DumpableAgain&) = delete;
    DumpableAgain& operator=(const DumpableAgain&) = delete;

private:
    int before_;
};

} // namespace orvanta
