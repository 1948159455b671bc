# Sourced by the scripts that run the verification program, or a script that runs it: SIGINT
# (Ctrl-C), SIGTERM, SIGHUP (the terminal closed) and SIGQUIT stop what runs at once, and then the
# script.
#   run_child <command> [arguments...]
#       runs the command in the background, in a process group (and session) of its own, and
#       waits for it (wait_child); $last_child_pid keeps its process id (that of its group).
#   "${own_group[@]}" <command> [arguments...] &
#       how run_child starts the command, for a script that starts one in the background itself
#       (and sets $child_pid to $! for wait_child).
#   wait_child
#       waits for the command in the background whose process id is $child_pid, with its status
#       in $child_status. A signal above is handed on to its whole process group (a build's
#       compilers, a program and the pipes it writes to, not only the command itself), its end
#       waited for, and $stopped_by set to the signal's name (INT, TERM, HUP or QUIT); the script
#       then ends with stopped_status (130, 143, 129 or 131), after saying what it must.
#   held <command> [arguments...]
#       runs the command (a function of the script's own too) to its end whatever signal comes
#       meanwhile, for a step that must not be cut short and takes a moment: in the background, with
#       SIGINT, SIGQUIT and SIGTERM ignored from its start (what it starts inherits that; SIGHUP, the
#       terminal gone, still ends it), and waits for it; a signal meanwhile is only noted in
#       $stopped_by (one within the moment the command is being started is ignored). Its status in
#       $child_status.
# A command run in the foreground would hold the signal back until it ended by itself (bash runs a
# trap only when its foreground command is done), and one run in the background of a script ignores
# SIGINT and SIGQUIT unless it is started with their defaults (`env --default-signal=INT,QUIT`, as
# run_child does): a program would run on through them, and a script started so could not even trap
# them (bash leaves a signal ignored at its start ignored, whatever its traps say). The
# group of its own keeps a signal that the terminal sends to the script's group (Ctrl-C) from
# reaching the command twice, and lets the script reach everything the command started.
stopped_by=""
child_pid=""
last_child_pid=""
child_status=0
own_group=(setsid env --default-signal=INT,QUIT)
# The signal to the process group of the command, or to the command alone when it has none.
_signal_child() {
  kill -"$1" -- -"$child_pid" 2> /dev/null || kill -"$1" "$child_pid" 2> /dev/null || true
}
_stop_child() {
  stopped_by="$1"
  if [ -n "$child_pid" ]; then _signal_child "$1"; fi
}
_stop_on_signals() {
  trap '_stop_child INT' INT
  trap '_stop_child TERM' TERM
  trap '_stop_child HUP' HUP
  trap '_stop_child QUIT' QUIT
}
_stop_on_signals
wait_child() {
  if [ -n "$stopped_by" ]; then _signal_child "$stopped_by"; fi
  child_status=0
  wait "$child_pid" || child_status=$?
  # A signal ends the wait at once; the command then ends on the signal it was handed.
  while [ -n "$stopped_by" ] && kill -0 "$child_pid" 2> /dev/null; do wait "$child_pid" 2> /dev/null || true; done
  # What the command started and left in its group (a compiler whose make is gone) ends with it.
  if [ -n "$stopped_by" ]; then _signal_child "$stopped_by"; fi
  child_pid=""
  return 0
}
run_child() {
  "${own_group[@]}" "$@" &
  child_pid=$!
  last_child_pid=$child_pid
  wait_child
}
stopped_status() {
  case "$stopped_by" in
    INT) echo 130 ;;
    HUP) echo 129 ;;
    QUIT) echo 131 ;;
    *) echo 143 ;;
  esac
}
held() {
  local pid
  # Ignored in the shell while it starts the command, so that the command has them ignored from its
  # first instruction (a trap of the shell's would be reset to the default in it).
  trap '' INT QUIT TERM
  "$@" &
  pid=$!
  _stop_on_signals
  # A signal ends a wait at once; the command goes on.
  while kill -0 "$pid" 2> /dev/null; do wait "$pid" 2> /dev/null || true; done
  child_status=0
  wait "$pid" || child_status=$?
}
