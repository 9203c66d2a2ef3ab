#!/usr/bin/env python3
"""Drives the real X pointer (XTest) against tests/framework/uxwindowdemo under
Xvfb: drags the title bar, pulls the bottom-right corner, clicks the maximise
button twice, and prints the window geometry the demo reports after each step.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 tests/framework/xdrive.py \
        build/tests/bin/uxwindowdemo OUT_PREFIX [DEMO ARGS...]
"""
import ctypes
import subprocess
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))


def motion(x, y):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XFlush(display)
    time.sleep(0.03)


def button(down):
    xtst.XTestFakeButtonEvent(display, 1, 1 if down else 0, 0)
    x11.XFlush(display)
    time.sleep(0.05)


def drag(x0, y0, x1, y1, hover=0.0):
    motion(x0, y0)
    time.sleep(hover)
    button(True)
    steps = 20
    for i in range(1, steps + 1):
        motion(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
    button(False)
    time.sleep(0.5)


def geometry(report):
    with open(report) as f:
        return [int(v) for v in f.read().split()]


def shot(name):
    subprocess.run(["/usr/bin/import", "-window", "root", name], check=True)


def main():
    program, prefix, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
    report = prefix + "-report.txt"
    proc = subprocess.Popen([program, "--report", report] + extra)
    try:
        time.sleep(2.0)
        x, y, w, h, active = geometry(report)[:5]
        print("start", x, y, w, h, "active", active)
        shot(prefix + "-start.png")
        # Title bar: the middle of the title, well clear of the buttons.
        drag(x + w // 2, y + 12, x + w // 2 - 250, y + 12 - 200)
        x2, y2, w2, h2 = geometry(report)[:4]
        print("after move", x2, y2, w2, h2)
        # The grip: two pixels inside the bottom-right corner; hover long
        # enough for the cursor timer to show the resize cursor.
        drag(x2 + w2 - 3, y2 + h2 - 3, x2 + w2 - 3 + 220, y2 + h2 - 3 + 150, hover=0.4)
        x3, y3, w3, h3, _, mx, my = geometry(report)
        print("after resize", x3, y3, w3, h3)
        shot(prefix + "-end.png")
        # Maximise fills the screen (no panels under Xvfb); the second click
        # gives the window back its geometry.
        motion(mx, my)
        button(True)
        button(False)
        time.sleep(0.5)
        big = geometry(report)[:4]
        print("after maximise", *big)
        shot(prefix + "-max.png")
        mx, my = geometry(report)[5:7]
        motion(mx, my)
        button(True)
        button(False)
        time.sleep(0.5)
        back = geometry(report)[:4]
        print("after second click", *back)
        ok = (x2, y2) == (x - 250, y - 200) and (w3, h3) == (w2 + 220, h2 + 150) \
            and (x3, y3) == (x2, y2) and big == [0, 0, 1280, 1024] \
            and back == [x3, y3, w3, h3]
        print("OK" if ok else "FAILED")
        return 0 if ok else 1
    finally:
        proc.terminate()
        proc.wait()


if __name__ == "__main__":
    sys.exit(main())
