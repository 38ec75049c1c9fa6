#!/usr/bin/python3
"""The main window as a screen reader sees it, through AT-SPI.

Starts the window program on its own X server (Xvfb) in its own D-Bus session
(dbus-run-session, which starts the accessibility bus on demand), finds it on the
AT-SPI desktop and checks the roles and names of the controls a screen-reader user
relies on: the transport strip's five push buttons, the two lists, the level bar,
the playback bar and the recording-device list. Qt names a drop-down list on Linux after
its current item; a screen reader reads its label through the "labelled by" relation, so
that relation is what is checked for the device list.

Usage: atspi_window.py PROGRAM
Exit status: 0 passed, 1 failed, 77 skipped (AT-SPI, Xvfb or D-Bus cannot start here).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
SESSION_TIMEOUT_S = 90  # the whole check, in the D-Bus session
APPEAR_TIMEOUT_S = 30  # the program on the AT-SPI desktop

# (role name as AT-SPI gives it, accessible name): what must be in the window.
EXPECTED = [
    ("push button", "Back 15 seconds"),
    ("push button", "Play / Pause"),
    ("push button", "Stop"),
    ("push button", "Forward 15 seconds"),
    ("push button", "Record"),
    ("list-like", "FTP accounts"),
    ("list-like", "Number list"),
    ("progress bar", "Recording level"),
    ("progress bar", "Playback position"),
    ("combo box labelled", "Recording device:"),
]
# The roles a report-style list may take in Qt's AT-SPI bridge.
LIST_ROLES = {"tree", "tree table", "table", "list", "list box"}


def skip(reason):
    print("SKIP: " + reason, flush=True)
    sys.exit(SKIP)


def outer(program):
    """Checks the tools, then runs the check in a fresh D-Bus session, bounded in time."""
    for tool in ("Xvfb", "dbus-run-session"):
        if not shutil.which(tool):
            skip(tool + " is not installed (Debian packages xvfb, dbus-daemon)")
    try:
        import pyatspi  # noqa: F401
    except Exception as e:  # ImportError, or GObject introspection data missing
        skip("pyatspi cannot be loaded (Debian package python3-pyatspi): %s" % e)
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("the AT-SPI bus launcher is not installed (Debian package at-spi2-core)")
    if not os.access(program, os.X_OK):
        print("FAIL: no program at " + program, flush=True)
        return 1
    try:
        return subprocess.run(
            ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inside", program],
            timeout=SESSION_TIMEOUT_S,
        ).returncode
    except subprocess.TimeoutExpired:
        # dbus-run-session ends the session's bus and the services it started with it.
        print("FAIL: the check did not finish in %d s" % SESSION_TIMEOUT_S, flush=True)
        return 1


def start_xvfb():
    """An X server on a free display; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = pipe.read(16)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        xvfb.kill()
        skip("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def walk(node, depth=0, seen=None):
    """Every accessible below NODE (bounded against cycles and runaway trees)."""
    if seen is None:
        seen = [0]
    if node is None or depth > 40 or seen[0] > 5000:
        return
    seen[0] += 1
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, seen)


def labels_of(node, pyatspi):
    """The names of the accessibles that label NODE."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names.extend(relation.getTarget(i).name for i in range(relation.getNTargets()))
    return names


def find_application(desktop, pid):
    """The application of process PID on the AT-SPI desktop, or None."""
    for i in range(desktop.childCount):
        try:
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:
            continue
    return None


def inside(program):
    import pyatspi

    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="pellaro-atspi-")
    env = dict(os.environ)
    env.update(
        {
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "XDG_DATA_HOME": work,
            "PELLARO_AUDIO": "virtual",
            "LANGUAGE": "C",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
    )
    os.environ["DISPLAY"] = display
    app = None
    try:
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.childCount  # reaches the registry
        except Exception as e:
            skip("the AT-SPI registry cannot be reached: %s" % e)

        app = subprocess.Popen([program], env=env)
        window = None
        deadline = time.monotonic() + APPEAR_TIMEOUT_S
        while window is None and time.monotonic() < deadline:
            if app.poll() is not None:
                print("FAIL: the program ended with status %d before it was found" % app.returncode, flush=True)
                return 1
            window = find_application(desktop, app.pid)
            if window is None:
                time.sleep(0.5)
        if window is None:
            names = []
            for i in range(desktop.childCount):
                try:
                    names.append(desktop.getChildAtIndex(i).name)
                except Exception:
                    pass
            print("FAIL: %s did not appear on the AT-SPI desktop in %d s (applications there: %s)"
                  % (os.path.basename(program), APPEAR_TIMEOUT_S, names), flush=True)
            return 1

        # The window's controls appear as it builds them; wait until the last expected one is there.
        failures = []
        found = []
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            found = []
            for node in walk(window):
                try:
                    role = node.getRoleName()
                    found.append((role, node.name))
                    if role == "combo box" and node.name:
                        found.extend(("combo box labelled", label) for label in labels_of(node, pyatspi))
                except Exception:
                    continue
            failures = [(r, n) for r, n in EXPECTED if not any(
                fn == n and (fr in LIST_ROLES if r == "list-like" else fr == r) for fr, fn in found)]
            if not failures:
                break
            time.sleep(0.5)
        for role, name in EXPECTED:
            state = "missing" if (role, name) in failures else "ok"
            print("%-8s %-18s %s" % (state, role, name), flush=True)
        if failures:
            named = sorted({"%s: %s" % (r, n) for r, n in found if n})
            print("FAIL: not found as expected; named accessibles seen:\n  " + "\n  ".join(named), flush=True)
            return 1
        print("PASS: %d controls found by role and name" % len(EXPECTED), flush=True)
        return 0
    finally:
        if app is not None and app.poll() is None:
            app.terminate()
            try:
                app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
        shutil.rmtree(work, ignore_errors=True)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--inside":
        sys.exit(inside(args[1]))
    if len(args) != 1:
        print(__doc__)
        sys.exit(2)
    sys.exit(outer(args[0]))


if __name__ == "__main__":
    main()
