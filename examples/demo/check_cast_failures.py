#!/usr/bin/env python3
"""Runs zelplayer-demo's cast road against receivers that cannot be reached and checks that each
run fails with exit code 1: a port nobody listens on, and a listener that takes the connection
but never answers the TLS handshake. With the receiver example (second argument), also a
receiver that never answers the load: the run fails too, and on its way out the demo closes
both virtual connections and the connection itself before the player is released, after which
it prints nothing more."""
import re
import socket
import subprocess
import sys


def run_demo(demo, address):
    result = subprocess.run([demo, "--quiet", "--seconds", "60", "--cast", address],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150,
                            check=False)
    return result.returncode, result.stdout.decode(errors="replace")


def unanswered_load(demo, receiver_program):
    """The road against a receiver that launches the application but never answers its LOAD."""
    failures = []
    receiver = subprocess.Popen([receiver_program, "--scripted", "--port", "0", "--seconds", "200",
                                 "--silent-media"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    first = receiver.stdout.readline().decode(errors="replace")
    found = re.search(r"listening on (\S+)", first)
    if not found:
        receiver.kill()
        receiver.wait()
        return [f"the receiver did not start: {first!r}"]
    # Standard output apart: the sanitizers' report on standard error comes after the end.
    result = subprocess.run([demo, "--seconds", "90", "--cast", found.group(1)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=150,
                            check=False)
    receiver.terminate()
    heard = receiver.communicate(timeout=30)[0].decode(errors="replace")
    output = result.stdout.decode(errors="replace")
    print(f"--- unanswered load: exit {result.returncode}\n{output}"
          f"{result.stderr.decode(errors='replace')}\n--- receiver\n{first}{heard}")
    lines = [line for line in output.splitlines() if line.strip()]
    if result.returncode != 1:
        failures.append(f"unanswered load: exit {result.returncode}, expected 1")
    if "cast: the receiver has the stream" in output:
        failures.append("unanswered load: the demo saw a stream the receiver never loaded")
    if not lines or not lines[-1].startswith("released"):
        failures.append("unanswered load: lines after the player was released")
    closed = re.findall(r"^sender closed (\S+)$", heard, re.MULTILINE)
    if len(closed) != 2 or closed[-1] != "receiver-0" or closed[0] == "receiver-0":
        failures.append(f"unanswered load: the sender closed {closed}, expected the "
                        "application's connection, then receiver-0")
    ended = re.findall(r"^sender connection ended: (.*)$", heard, re.MULTILINE)
    if ended != ["closed by the peer"]:
        failures.append(f"unanswered load: the sender's connection ended {ended}")
    return failures


def main():
    demo = sys.argv[1]
    failures = []
    if len(sys.argv) > 2:
        failures += unanswered_load(demo, sys.argv[2])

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
