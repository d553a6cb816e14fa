#!/usr/bin/env python3
"""CPU time of other processes to the nanosecond: each process's CPU-time
clock (clock_getcpuclockid), all its threads together. /proc/PID/stat counts
in clock ticks of 10 ms, too coarse for a wait that costs a few hundredths
of a per cent.

  bench/cputime.py PID...    prints each one's CPU seconds, one a line
                             ("-" for a process that is gone)
"""
import ctypes, sys

_libc = ctypes.CDLL(None, use_errno=True)


class _Timespec(ctypes.Structure):
    _fields_ = [("sec", ctypes.c_long), ("nsec", ctypes.c_long)]


def cpu_seconds(pid):
    """The process's CPU seconds, or None once it is gone."""
    clock = ctypes.c_int()
    if _libc.clock_getcpuclockid(int(pid), ctypes.byref(clock)) != 0:
        return None
    t = _Timespec()
    if _libc.clock_gettime(clock, ctypes.byref(t)) != 0:
        return None
    return t.sec + t.nsec / 1e9


if __name__ == "__main__":
    for pid in sys.argv[1:]:
        s = cpu_seconds(pid)
        print("-" if s is None else f"{s:.9f}")
