#!/usr/bin/env python3
"""Runs zelplayer-demo's cast road against receivers that cannot be reached and checks that each
run fails with exit code 1: a port nobody listens on, and a listener that takes the connection
but never answers the TLS handshake."""
import socket
import subprocess
import sys


def run_demo(demo, address):
    result = subprocess.run([demo, "--quiet", "--seconds", "60", "--cast", address],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150,
                            check=False)
    return result.returncode, result.stdout.decode(errors="replace")


def main():
    demo = sys.argv[1]
    failures = []

    # A free port, closed again: the connection is refused.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        refused_port = probe.getsockname()[1]

    # A listener that never accepts: the kernel completes TCP, nobody speaks TLS.
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(4)
    silent_port = silent.getsockname()[1]

    for name, port in (("refused connection", refused_port), ("silent TLS", silent_port)):
        code, output = run_demo(demo, f"127.0.0.1:{port}")
        print(f"--- {name}: exit {code}\n{output}")
        if code != 1:
            failures.append(f"{name}: exit {code}, expected 1")
    silent.close()

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
