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
  _wait_cut=yes
  if [ -n "$child_pid" ]; then _signal_child "$1"; fi
}
_stop_on_signals() {
  trap '_stop_child INT' INT
  trap '_stop_child TERM' TERM
  trap '_stop_child HUP' HUP
  trap '_stop_child QUIT' QUIT
}
_stop_on_signals
# Waits for the command in the background whose process id is $1 until it has ended, its status in
# $child_status. A signal whose trap runs ends a wait at once (the trap notes that it did), while the
# command goes on: it is waited for again. Only the shell's own child is waited for, never a number
# looked at (which, once the child has ended, the system may give another process); the status of
# a child the shell has reaped meanwhile is the one wait gives again.
_wait_cut=""
_wait_for() {
  while :; do
    _wait_cut=""
    child_status=0
    wait "$1" || child_status=$?
    [ -n "$_wait_cut" ] || return 0
  done
}
wait_child() {
  if [ -n "$stopped_by" ]; then _signal_child "$stopped_by"; fi
  # The command ends on the signal it was handed.
  _wait_for "$child_pid"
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
  # (Names of its own: the command, a function of the script's, sees the script's variables.)
  local _held_pid _held_kept _held_status
  # The command's status is also kept in a file of its own: bash may lose the status of a child that
  # ends while a trap cuts the wait for it short (its wait then gives -1), and the status of a step
  # held is the one the script ends with.
  _held_kept="$(mktemp 2> /dev/null)" || _held_kept=""
  # Ignored in the shell while it starts the command, so that the command has them ignored from its
  # first instruction (a trap of the shell's would be reset to the default in it).
  trap '' INT QUIT TERM
  {
    ("$@")
    _held_status=$?
    [ -z "$_held_kept" ] || echo "$_held_status" > "$_held_kept"
    exit "$_held_status"
  } &
  _held_pid=$!
  _stop_on_signals
  # The command goes on through a signal.
  _wait_for "$_held_pid"
  if [ -n "$_held_kept" ]; then
    read -r _held_status < "$_held_kept" && child_status="$_held_status"
    rm -f -- "$_held_kept"
  fi
}
