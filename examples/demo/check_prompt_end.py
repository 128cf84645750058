#!/usr/bin/env python3
"""Runs zelplayer-demo's whole local road and checks that the process ends soon after the player
was released: nothing it started (pipelines, the media proxy, its own servers) may hold it up
for seconds once the host let go."""
import subprocess
import sys
import time

# Above what the end takes on a loaded machine (about a second idle, with the sanitizers' leak
# check, and the pipeline's stop may wait up to a second more for its downloads to settle;
# 3.5 s measured with every core busy), below a server that waits out an idle connection (five
# seconds).
BOUND_SECONDS = 4.5


def main():
    demo = sys.argv[1]
    process = subprocess.Popen([demo, "--quiet", "--headless"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    released = None
    output = []
    for raw in process.stdout:
        line = raw.decode(errors="replace")
        output.append(line)
        if released is None and line.startswith("released"):
            released = time.monotonic()
    code = process.wait()
    ended = time.monotonic()
    print("".join(output))
    if code != 0:
        print(f"FAIL: exit {code}, expected 0")
        return 1
    if released is None:
        print("FAIL: the player was never released")
        return 1
    took = ended - released
    print(f"ended {took:.2f} s after the player was released")
    if took > BOUND_SECONDS:
        print(f"FAIL: more than {BOUND_SECONDS} s")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
