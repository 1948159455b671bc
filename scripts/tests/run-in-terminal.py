#!/usr/bin/env python3
# Runs a command in a pseudo-terminal, as a user at a terminal starts it, and stops it once its
# output holds TEXT: by Ctrl-C (INT: the terminal sends SIGINT to all its foreground processes), by
# Ctrl-\ (QUIT: SIGQUIT to them), by SIGTERM to the command alone (TERM), or by closing the terminal
# (HUP: the command, which leads the terminal's session, gets SIGHUP, and whatever it writes to the
# terminal after that fails). Prints
# what the terminal showed, then a last line
#   status S seconds T
# S as a shell shows it (128 + the signal that ended the command), T from the stop to its end.
# Ends with status 1 when TEXT did not come within 120 seconds or the command did not end within
# 10 seconds of the stop (it is then killed).
#   run-in-terminal.py TEXT INT|QUIT|TERM|HUP command [arguments...]
import os
import pty
import select
import signal
import sys
import time

text, how, command = sys.argv[1].encode(), sys.argv[2], sys.argv[3:]
pid, terminal = pty.fork()
if pid == 0:
    os.execvp(command[0], command)

shown = b""


def read_until(seconds, done):
    global shown
    end = time.monotonic() + seconds
    while terminal is None and not done() and time.monotonic() < end:
        time.sleep(0.005)
    while terminal is not None and not done() and time.monotonic() < end:
        ready, _, _ = select.select([terminal], [], [], 0.05)
        if not ready:
            continue
        try:
            chunk = os.read(terminal, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk


read_until(120, lambda: text in shown)
if text not in shown:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    sys.stdout.write(shown.decode(errors="replace").replace("\r\n", "\n"))
    print("run-in-terminal.py: the command never said it waited")
    sys.exit(1)

stopped = time.monotonic()
if how == "INT":
    os.write(terminal, b"\x03")
elif how == "QUIT":
    os.write(terminal, b"\x1c")
elif how == "HUP":
    os.close(terminal)
    terminal = None
else:
    os.kill(pid, signal.SIGTERM)
ended = None


def has_ended():
    global ended
    if ended is None:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            ended = (status, time.monotonic())
    return ended is not None


read_until(10, has_ended)
# The terminal closes as the command ends, a moment before the command can be waited for.
while not has_ended() and time.monotonic() < stopped + 10:
    time.sleep(0.005)
if not has_ended():
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    sys.stdout.write(shown.decode(errors="replace").replace("\r\n", "\n"))
    print("run-in-terminal.py: the command did not end within 10 seconds of the stop")
    sys.exit(1)
read_until(0.5, lambda: False)  # what it showed last
status, at = ended
code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
sys.stdout.write(shown.decode(errors="replace").replace("\r\n", "\n"))
print(f"status {code} seconds {at - stopped:.2f}")
