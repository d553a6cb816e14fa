#!/usr/bin/env python3
"""CPU of the real program on three waiting screens, from outside:
the intro screen (a key awaited, one random value per poll), a CP pupil's
first evaluation list (59,049 polls, 29.5 s; 20 s of it measured) and the
name field with its cursor (10 s), in the terminal (a pty) and in the window
(a private Xvfb, keys through XTest); also the window's resident memory and
threads on the name field.

  bench/waits/waits.py [--runs R] PROGRAM [terminal|window]...

CPU time is read from each process's CPU-time clock, to the nanosecond (not
/proc's clock ticks of 10 ms). --runs R runs it all R times and adds up each
wait's CPU time and length.
"""
import os, pty, subprocess, sys, tempfile, time, select, shutil

HERE = os.path.dirname(os.path.abspath(__file__))


sys.path.insert(0, os.path.dirname(HERE))
from cputime import cpu_seconds as cpu  # noqa: E402  (the process's CPU clock, to the ns)


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return line.split()[1]
    return "?"


class Share:
    """CPU seconds over wall seconds, added up over runs."""

    def __init__(self, used, wall):
        self.used, self.wall = used, wall

    def __add__(self, other):
        return Share(self.used + other.used, self.wall + other.wall)


def measure(pid, seconds):
    start = cpu(pid)
    wall = time.monotonic()
    time.sleep(seconds)
    return Share(cpu(pid) - start, time.monotonic() - wall)


class Terminal:
    def __init__(self, program):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.execv(program, [program])
        import fcntl, termios, struct
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.out = b""

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                try:
                    self.out += os.read(self.fd, 65536)
                except OSError:
                    return

    def keys(self, text):
        os.write(self.fd, text.encode())

    def measure(self, seconds):
        # Keep reading what it writes while measuring, as a terminal does.
        start = cpu(self.pid)
        wall = time.monotonic()
        self.drain(seconds)
        return Share(cpu(self.pid) - start, time.monotonic() - wall)

    def close(self):
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)


class Window:
    def __init__(self, program):
        self.xkeys = os.path.join(tempfile.gettempdir(), "orbeline-xkeys")
        subprocess.run(["cc", "-O2", "-o", self.xkeys, os.path.join(HERE, "xkeys.c"), "-lX11", "-lXtst"],
                       check=True)
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24",
                                      "-nolisten", "tcp"], pass_fds=[w], stderr=subprocess.DEVNULL)
        os.close(w)
        self.display = ":" + os.read(r, 64).decode().strip()
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen([program, "--fenetre"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid

    def drain(self, seconds):
        time.sleep(seconds)

    def keys(self, text):
        names = {"\r": "Return", " ": "space"}
        subprocess.run([self.xkeys, self.display] + [names.get(c, c) for c in text.lower()], check=True)

    def measure(self, seconds):
        return measure(self.pid, seconds)

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.xvfb.kill()
        self.xvfb.wait()


def run(front, program):
    f = Terminal(program) if front == "terminal" else Window(program)
    rows = []
    try:
        f.drain(1.5)
        f.keys(" "); f.drain(1.0)          # title
        f.keys(" "); f.drain(1.5)          # splash
        f.keys("1"); f.drain(1.5)          # teacher's limit: the intro screen
        rows.append(("intro screen, 20 s", f.measure(20)))
        f.keys(" "); f.drain(1.5)          # the name field
        rows.append(("name field, cursor shown (blinking in the window), 20 s", f.measure(20)))
        if front == "window":
            rows.append(("resident memory (VmRSS)", status(f.pid, "VmRSS") + " kB"))
            rows.append(("threads", status(f.pid, "Threads")))
        f.keys("A\r"); f.drain(1.0)
        f.keys("NON\r"); f.drain(1.0)
        f.keys("CP\r"); f.drain(1.0)
        f.keys("1"); f.drain(4.0)          # evaluation: cue, then a 29.5 s list
        rows.append(("list wait, 20 s", f.measure(20)))
    finally:
        f.close()
    return rows


def main():
    args = sys.argv[1:]
    runs = 1
    if args[:1] == ["--runs"]:
        runs = int(args[1])
        args = args[2:]
    program = args[0]
    fronts = args[1:] or ["terminal", "window"]
    for front in fronts:
        total = None
        for _ in range(runs):
            rows = run(front, program)
            total = rows if total is None else [
                (name, a + b if isinstance(a, Share) else b) for (name, a), (_, b) in zip(total, rows)]
        print(f"#### {front}: {program}, {runs} run(s) added up\n")
        print("| wait | share of one core | measured over |\n|---|---:|---:|")
        for name, value in total:
            if isinstance(value, Share):
                print(f"| {name} | {value.used / value.wall * 100:.4f} % | {value.wall:.0f} s |")
            else:
                print(f"| {name} | {value} | |")
        print()


main()
