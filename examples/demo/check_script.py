#!/usr/bin/env python3
"""Runs zelplayer-demo's script and checks its verdict: the whole script passes with exit code 0,
headless and, where xvfb-run is installed, in a window on a virtual display; a run whose pause
is left out (the test hook ZEL_DEMO_TEST_SKIP_STEP) fails with exit code 1 and names that step.

usage: check_script.py DEMO {headless|window|broken-step}"""
import os
import shutil
import subprocess
import sys

SKIPPED = 77
STEPS = ["ad slot end midroll-1", "tap pause", "tap play", "double tap on the back seek area",
         "tap the other audio track", "scrub to 3/4", "script done"]


def run(command, env=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=240, check=False, env=env)
    output = result.stdout.decode(errors="replace")
    print(f"--- {' '.join(command)}: exit {result.returncode}\n{output}")
    return result.returncode, output


def main():
    demo, mode = sys.argv[1], sys.argv[2]
    env = dict(os.environ)
    if mode == "broken-step":
        env["ZEL_DEMO_TEST_SKIP_STEP"] = "tap pause"
        code, output = run([demo, "--headless", "--seconds", "90"], env)
        if code != 1:
            print(f"FAILED: exit {code}, expected 1")
            return 1
        # The video may end before the pause's time is up: either way the pause is named.
        if "step failed: tap pause: " not in output:
            print("FAILED: the failure does not name the pause step")
            return 1
        return 0

    if mode == "window":
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            print("xvfb-run is not installed")
            return SKIPPED
        command = [xvfb, "-a", demo, "--seconds", "90"]
    else:
        command = [demo, "--headless", "--seconds", "90"]
    code, output = run(command, env)
    failures = [] if code == 0 else [f"exit {code}, expected 0"]
    failures += [f"no line for: {step}" for step in STEPS if step not in output]
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
