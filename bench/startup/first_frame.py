#!/usr/bin/env python3
"""Time from the application object's creation to the first presented frame, step by step.

usage: bench/startup/first_frame.py [--runs N] [--size WxH] [BINARY [BINARY_B]]
       (default build/test/src/app/vellora; more arguments after -- go to the application)

Each run starts the application under one virtual display (Xvfb, software OpenGL) with a fresh
HOME and settings folder against the loopback fake of bench/idle/fake_feed.py, with the start-up
timing of the category vellora.startup switched on, and ends it once its first frame is presented.
Printed: for each step its median wall and CPU time (the CPU time of the whole process, worker and
rasteriser threads included), then the first frame's median time after start, the process's CPU
time, minor page faults and peak resident memory at that moment, and the wall time from the
process's launch (its libraries' loading and the work before the application object included).
With two binaries the runs alternate A, B, A, B ... so both see the same machine load, and each
figure gets its median B/A.
"""
import argparse, os, re, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STEP = re.compile(r"vellora\.startup: step (.+?): (\d+) ms wall, ([\d.]+) ms cpu")
FIRST = re.compile(r"first frame presented (\d+) ms after start")
TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_display():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                            pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def process_figures(pid):
    """CPU ms, minor faults and peak resident KB of a running process."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    minflt, utime, stime = int(fields[7]), int(fields[11]), int(fields[12])
    peak = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1])
    return (utime + stime) * 1000 / TICKS, minflt, peak


def run_once(binary, display, url, size, extra):
    home = tempfile.mkdtemp(prefix="vellora-start-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), DISPLAY=display,
               LIBGL_ALWAYS_SOFTWARE="1", QT_LOGGING_RULES="vellora.startup.debug=true")
    env.pop("WAYLAND_DISPLAY", None)
    args = [binary, "--usgs-url", url, "--emsc-url", url, "--eonet-url", url, "--size", size] + extra
    launched = time.monotonic()
    app = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    steps, first, figures, fromLaunch = {}, None, None, None
    try:
        deadline = time.monotonic() + 120
        for line in app.stderr:
            if m := STEP.search(line):
                steps[m.group(1)] = (int(m.group(2)), float(m.group(3)))
            if m := FIRST.search(line):
                first = int(m.group(1))
                fromLaunch = (time.monotonic() - launched) * 1000
                figures = process_figures(app.pid)
                break
            if time.monotonic() > deadline:
                break
    finally:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
        shutil.rmtree(home, ignore_errors=True)
    if first is None:
        sys.exit(f"{binary}: no first frame within 120 s")
    return steps, first, figures, fromLaunch


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", default="1440x900")
    parser.add_argument("binaries", nargs="*")
    argv = sys.argv[1:]
    cut = argv.index("--") if "--" in argv else len(argv)
    options, extra = parser.parse_args(argv[:cut]), argv[cut + 1:]
    binaries = [os.path.realpath(b) for b in options.binaries] or [
        os.path.join(ROOT, "build/test/src/app/vellora")]
    if len(binaries) > 2:
        sys.exit("at most two binaries")

    port = free_port()
    fake = subprocess.Popen([sys.executable, os.path.join(ROOT, "bench/idle/fake_feed.py"), str(port), "fresh"])
    xvfb, display = start_display()
    results = [[] for _ in binaries]
    try:
        time.sleep(0.5)
        for _ in range(options.runs):
            for i, binary in enumerate(binaries):
                results[i].append(run_once(binary, display, f"http://127.0.0.1:{port}", options.size, extra))
    finally:
        fake.terminate()
        xvfb.terminate()

    with open("/proc/loadavg") as f:
        print(f"load average {' '.join(f.read().split()[:3])}, {options.runs} runs each, median")
    order = list(results[0][0][0])
    medians = []
    for runs in results:
        rows = {name: (statistics.median(r[0][name][0] for r in runs if name in r[0]),
                       statistics.median(r[0][name][1] for r in runs if name in r[0])) for name in order}
        rows["= first frame"] = (statistics.median(r[1] for r in runs), statistics.median(r[2][0] for r in runs))
        rows["  from the launch"] = (statistics.median(r[3] for r in runs), None)
        rows["  minor page faults"] = (statistics.median(r[2][1] for r in runs), None)
        rows["  peak resident MB"] = (statistics.median(r[2][2] for r in runs) / 1024, None)
        medians.append(rows)
    head = "".join(f" | {'wall ms':>8} {'cpu ms':>8}" for _ in binaries) + (" | B/A wall  B/A cpu (of the medians)" if len(binaries) == 2 else "")
    print(f"{'step':<34}{head}")
    for name in medians[0]:
        cells = ""
        for rows in medians:
            wall, cpu = rows[name]
            cells += f" | {wall:>8.0f} {'' if cpu is None else f'{cpu:8.0f}':>8}"
        if len(binaries) == 2:
            (wa, ca), (wb, cb) = medians[0][name], medians[1][name]
            ratio = lambda b, a: f"{b / a:8.2f}" if a else f"{'':>8}"
            cells += f" | {ratio(wb, wa)} {ratio(cb, ca) if ca is not None else '':>8}"
        print(f"{name:<34}{cells}")
    print("each run's first frame (ms): " +
          " / ".join(", ".join(str(r[1]) for r in runs) for runs in results))


if __name__ == "__main__":
    main()
