#!/usr/bin/python3
"""fleet backup of many test recorders next to one recorder's load, in one run.

Starts RECORDERS copies of tools/recorder-sim on 127.0.0.1, each with ACCOUNTS account
files, BLACK.TXT and CFG.USR, every reply delayed by --delay-ms. Then, in rounds with the
order alternating, it runs

  one load      pellaro-cli load of the first recorder (the whole procedure, process start to exit)
  fleet backup  pellaro-cli fleet backup of all of them with --jobs N, into a new history

and prints the medians of the wall times, their ratio, the peak resident memory of the
fleet backup (from wait4), and the lower bound the arithmetic sets: the recorders are
served in ceil(RECORDERS / N) waves, so the backup cannot take less than that many loads.

Run from the source tree after building pellaro-cli:
    bench/fleet_bench.py [--build build] [--recorders 50] [--accounts 20] [--delay-ms 10]
                         [--jobs 8 16 50] [--rounds 3]
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SIM = os.path.join(SOURCE, "tools", "recorder-sim", "recorder_sim.py")
PYTHON = "/usr/bin/python3"
PASSWORD = "bench-pw"


def start_recorder(root, accounts, delay_ms):
    os.makedirs(root)
    with open(os.path.join(root, "USR.ADMIN"), "wb") as f:
        f.write(PASSWORD.encode() + b"\r\n1\r\n")
    for i in range(accounts - 1):
        with open(os.path.join(root, "USR.U%03d" % i), "wb") as f:
            f.write(b"pw%03d\r\n%d\r\n" % (i, i % 8 + 1))
    with open(os.path.join(root, "BLACK.TXT"), "wb") as f:
        f.write(b"".join(b"0%06d\r\n" % n for n in range(40)))
    with open(os.path.join(root, "CFG.USR"), "wb") as f:
        f.write(b"1\r0\r0\r1\r0\r0\r0\r0\r")
    proc = subprocess.Popen([PYTHON, "-W", "ignore", SIM, "--root", root, "--port", "0",
                             "--delay-ms", str(delay_ms)],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return proc


def wait_listening(proc):
    line = proc.stdout.readline().split()
    if len(line) != 3 or line[0] != "LISTENING":
        raise SystemExit("the recorder simulator did not start")
    return int(line[2])


def run(cmd, env):
    """Wall time and peak RSS (kB) of one command, which must succeed."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    err = proc.stderr.read()
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s" % (" ".join(cmd[:4]), proc.returncode, err.decode(errors="replace")))
    return wall, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--recorders", type=int, default=50)
    ap.add_argument("--accounts", type=int, default=20)
    ap.add_argument("--delay-ms", type=int, default=10)
    ap.add_argument("--jobs", type=int, nargs="+", default=[8])
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    cli = os.path.join(a.build, "bin", "pellaro-cli")
    if not os.access(cli, os.X_OK):
        raise SystemExit("build pellaro-cli first (%s)" % cli)

    tmp = tempfile.mkdtemp(prefix="pellaro-fleet-bench-")
    procs = []
    try:
        os.chmod(tmp, 0o700)
        for i in range(a.recorders):
            procs.append(start_recorder(os.path.join(tmp, "rec%02d" % i), a.accounts, a.delay_ms))
        ports = [wait_listening(p) for p in procs]
        pw = os.path.join(tmp, "admin.pw")
        with open(pw, "w") as f:
            f.write(PASSWORD + "\n")
        os.chmod(pw, 0o600)
        inventory = os.path.join(tmp, "fleet.ini")
        with open(inventory, "w") as f:
            for i, port in enumerate(ports):
                f.write("[rec%02d]\nHost=127.0.0.1\nPort=%d\nUser=ADMIN\nPasswordFile=admin.pw\n\n" % (i, port))

        env = dict(os.environ, PELLARO_PASSWORD=PASSWORD, QT_QPA_PLATFORM="offscreen")
        work = os.path.join(tmp, "work")
        load = [cli, "--workfolder", work, "load", "--host", "127.0.0.1", "--port", str(ports[0]), "--user", "ADMIN"]
        times = {"load": []}
        cpus = {"load": []}
        rss = {}
        for jobs in a.jobs:
            times[jobs] = []
            cpus[jobs] = []
            rss[jobs] = 0
        for r in range(a.rounds):
            order = ["load"] + a.jobs if r % 2 == 0 else a.jobs[::-1] + ["load"]
            for what in order:
                if what == "load":
                    wall, _, cpu = run(load, env)
                    times["load"].append(wall)
                    cpus["load"].append(cpu)
                    continue
                history = os.path.join(tmp, "history-%d-%d" % (what, r))
                wall, peak, cpu = run([cli, "--workfolder", work, "fleet", "backup", inventory, "--jobs", str(what),
                                  "--history", history], env)
                times[what].append(wall)
                cpus[what].append(cpu)
                rss[what] = max(rss[what], peak)

        one = statistics.median(times["load"])
        print("%d recorders, %d accounts each, every reply delayed %d ms; medians of %d rounds"
              % (a.recorders, a.accounts, a.delay_ms, a.rounds))
        print("  one recorder's load:        %7.3f s  (CPU %5.3f s)" % (one, statistics.median(cpus["load"])))
        for jobs in a.jobs:
            t = statistics.median(times[jobs])
            waves = math.ceil(a.recorders / jobs)
            print("  fleet backup --jobs %-3d     %7.3f s  = %5.2f x one load  (at least %d waves: %5.2f x per wave)"
                  "  CPU %6.3f s  peak RSS %5.1f MB"
                  % (jobs, t, t / one, waves, t / one / waves, statistics.median(cpus[jobs]), rss[jobs] / 1024.0))
    finally:
        for p in procs:
            p.terminate()
        for p in procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
