"""Debian's screen reader, Orca, listening to the private display and accessibility bus of the
script that imports this, and what it says, read from its own debug log.

Speech goes to a speech-dispatcher of the session's own, whose only output module writes each
utterance to a file: nothing is heard. Orca opens its debug file with a plain open(), which
buffers a file but line-buffers a terminal, so the file it is given is a pseudo-terminal that
a thread here copies into orca-debug.log: each line is readable as soon as Orca writes it.

    with OrcaSession(scratch) as orca:
        mark = orca.mark()
        keys("Tab")
        orca.wait_for_speech(r"Open a JPEG file push button", since=mark)

Orca allows one Orca for each user and refuses to start beside another, so a second one is
waited for and never replaced (orca --replace would end the user's own).
"""

import os
import re
import shutil
import subprocess
import threading
import time
import tty

from waits import end_program, fail

# Each entry of the log starts with the time; an utterance of several lines goes on in lines
# that do not. Orca 43 writes "SPEECH OUTPUT: 'words'{voice}", Orca 48 "'words' voice".
ENTRY_START = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ")
SPEECH_ENTRY = re.compile(r"^SPEECH OUTPUT: '(.*)'(?: ?voice=\S+)? ?(?:\{.*\}|[\w.-]*)$", re.S)
STARTED = "Screen reader on."
READY_SECONDS = 60


class OrcaMissing(Exception):
    """Orca or speech-dispatcher is not installed: the caller skips."""


class SpeechRecord:
    """What Orca said, in order, as it says it: the SPEECH OUTPUT lines of its debug log."""

    def __init__(self):
        self._utterances = []
        self._changed = threading.Condition()

    def add(self, utterance):
        with self._changed:
            self._utterances.append(utterance)
            self._changed.notify_all()

    def mark(self):
        with self._changed:
            return len(self._utterances)

    def since(self, mark):
        with self._changed:
            return list(self._utterances[mark:])

    def wait(self, matches, since, seconds):
        """The first utterance from `since` on for which matches() is true, or None when none
        comes within `seconds`."""
        deadline = time.monotonic() + seconds
        with self._changed:
            checked = since
            while True:
                for utterance in self._utterances[checked:]:
                    if matches(utterance):
                        return utterance
                checked = max(checked, len(self._utterances))
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)


class DebugLogCopier(threading.Thread):
    """Copies Orca's debug output from a pseudo-terminal into a file, line by line, and hands
    each spoken line to the record."""

    def __init__(self, master, log_path, record):
        super().__init__(daemon=True)
        self._master = master
        self._log = open(log_path, "wb")
        self._record = record

    def run(self):
        pending = b""
        entry = None
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:  # the terminal closes when Orca and every copy of it are gone
                break
            if not chunk:
                break
            self._log.write(chunk)
            self._log.flush()
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                entry = self._take(entry, line.decode("utf-8", "replace"))
        self._take(entry, "00:00:00.0 - ")
        self._log.close()

    def _take(self, entry, line):
        """Adds a line to the entry it belongs to; returns the entry now being read."""
        start = ENTRY_START.match(line)
        if not start:
            return None if entry is None else entry + "\n" + line.strip()
        if entry is not None:
            found = SPEECH_ENTRY.match(entry)
            if found:
                self._record.add(found.group(1))
        return line[start.end():]


class OrcaSession:
    """speech-dispatcher and Orca, started in the current environment's display and session
    bus, with their settings and logs in `scratch`; stopped on leaving."""

    def __init__(self, scratch):
        self.scratch = os.fsdecode(scratch)
        self.record = SpeechRecord()
        self.spoken_file = os.path.join(self.scratch, "spoken-by-speech-dispatcher.log")
        self._speechd = None
        self._orca = None
        self._copier = None
        self._master = None
        self._terminal = None

    # ---- starting ----

    def __enter__(self):
        for tool in ("orca", "speech-dispatcher"):
            if shutil.which(tool) is None:
                raise OrcaMissing(f"{tool} is not installed")
        try:
            self._start_speech_dispatcher()
            self._start_orca()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exception):
        self.stop()
        return False

    def _environment(self):
        """The session's own settings folders, so that neither Orca nor speech-dispatcher reads
        or writes the user's."""
        environment = dict(os.environ)
        for name, folder in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state")):
            path = os.path.join(self.scratch, "orca-home", folder)
            os.makedirs(path, exist_ok=True)
            environment[name] = path
        environment["GSETTINGS_BACKEND"] = "memory"
        environment["SPEECHD_ADDRESS"] = "unix_socket:" + self._socket()
        environment.pop("QT_ACCESSIBILITY", None)
        return environment

    def _socket(self):
        return os.path.join(self.scratch, "speechd", "speechd.sock")

    def _write_speech_settings(self):
        """A configuration whose one module, the generic one, appends each utterance to a
        file instead of playing it."""
        folder = os.path.join(self.scratch, "speechd")
        os.makedirs(os.path.join(folder, "modules"), exist_ok=True)
        with open(os.path.join(folder, "speechd.conf"), "w") as conf:
            conf.write('AddModule "record" "sd_generic" "record.conf"\n'
                       'DefaultModule "record"\n'
                       'LanguageDefaultModule "en" "record"\n'
                       # ALSA's null device: the module opens audio, though it never plays.
                       'AudioOutputMethod "alsa"\n'
                       'AudioALSADevice "null"\n'
                       'LogLevel 3\n'
                       f'LogDir "{folder}"\n')
        with open(os.path.join(folder, "modules", "record.conf"), "w") as conf:
            conf.write(f'GenericExecuteSynth "echo \\\'$DATA\\\' >> {self.spoken_file}"\n'
                       'AddVoice "en" "MALE1" "record"\n'
                       'DefaultVoice "record"\n')
        return folder

    def _start_speech_dispatcher(self):
        folder = self._write_speech_settings()
        log = open(os.path.join(self.scratch, "speech-dispatcher.log"), "wb")
        # -t 0: it stays while Orca reconnects; it is ended here.
        self._speechd = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", folder,
             "--communication-method", "unix_socket", "--socket-path", self._socket(),
             "--pid-file", os.path.join(folder, "speechd.pid")],
            env=self._environment(), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        deadline = time.monotonic() + READY_SECONDS
        while not os.path.exists(self._socket()):
            if self._speechd.poll() is not None:
                fail(f"speech-dispatcher ended with {self._speechd.returncode}")
            if time.monotonic() > deadline:
                fail(f"speech-dispatcher made no socket in {READY_SECONDS} s")
            time.sleep(0.1)

    def _start_orca(self):
        self._wait_for_no_other_orca()
        # The terminal end stays open here until Orca has ended: with no end open, reading
        # the other fails at once, and Orca opens its end a while after it starts.
        self._master, self._terminal = os.openpty()
        tty.setraw(self._terminal)  # no "\r\n" for "\n", no echo
        self._copier = DebugLogCopier(self._master, os.path.join(self.scratch, "orca-debug.log"),
                                      self.record)
        self._copier.start()
        log = open(os.path.join(self.scratch, "orca.log"), "wb")
        self._orca = subprocess.Popen(
            ["orca", "--debug-file", os.ttyname(self._terminal)], env=self._environment(),
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        if self.record.wait(lambda said: said == STARTED, 0, READY_SECONDS) is None:
            fail(f"Orca did not say {STARTED!r} within {READY_SECONDS} s "
                  f"(it said {self.record.since(0)})")

    def _wait_for_no_other_orca(self):
        deadline = time.monotonic() + READY_SECONDS
        while subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                             stdout=subprocess.DEVNULL).returncode == 0:
            if time.monotonic() > deadline:
                fail(f"another Orca of this user still ran after {READY_SECONDS} s, and "
                      "Orca starts only one for each user")
            time.sleep(0.5)

    # ---- what it says ----

    def mark(self):
        """A point in what Orca has said, for spoken_since and wait_for_speech."""
        return self.record.mark()

    def spoken_since(self, mark):
        return self.record.since(mark)

    def wait_for_speech(self, pattern, since, seconds=30):
        """The first utterance since the mark that the regular expression finds; fails, quoting
        what Orca said meanwhile, when none comes within `seconds`."""
        said = self.try_wait_for_speech(pattern, since, seconds)
        if said is None:
            fail(f"Orca did not say /{pattern}/ within {seconds} s; it said "
                  f"{self.spoken_since(since)}")
        return said

    def try_wait_for_speech(self, pattern, since, seconds=30):
        """As wait_for_speech, but None when it does not come."""
        found = re.compile(pattern)
        if self._orca is not None and self._orca.poll() is not None:
            fail(f"Orca ended with {self._orca.returncode}")
        return self.record.wait(lambda said: found.search(said) is not None, since, seconds)

    # ---- stopping ----

    def stop(self):
        for process in (self._orca, self._speechd):
            end_program(process)
        self._orca = self._speechd = None
        if self._terminal is not None:
            os.close(self._terminal)
            self._terminal = None
        if self._copier is not None:
            self._copier.join(10)
            self._copier = None
        if self._master is not None:
            os.close(self._master)
            self._master = None
