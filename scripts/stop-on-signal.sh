# Sourced by the scripts that run the verification program, or a script that runs it: SIGINT
# (Ctrl-C) and SIGTERM stop what runs at once, and then the script.
#   run_child <command> [arguments...]
#       runs the command in the background and waits for it (wait_child).
#   wait_child
#       waits for the command in the background whose process id is $child_pid, with its status
#       in $child_status. SIGINT or SIGTERM is handed on to it, its end waited for, and $stopped_by
#       set to INT or TERM; the script then ends with stopped_status (130 or 143), after saying what
#       it must.
# A command run in the foreground would hold the signal back until it ended by itself (bash runs a
# trap only when its foreground command is done), and one run in the background of a script ignores
# SIGINT unless it is started with its default (`env --default-signal=INT`, as run_child does).
stopped_by=""
child_pid=""
child_status=0
_stop_child() {
  stopped_by="$1"
  if [ -n "$child_pid" ]; then kill -"$1" "$child_pid" 2> /dev/null || true; fi
}
trap '_stop_child INT' INT
trap '_stop_child TERM' TERM
wait_child() {
  if [ -n "$stopped_by" ]; then kill -"$stopped_by" "$child_pid" 2> /dev/null || true; fi
  child_status=0
  wait "$child_pid" || child_status=$?
  # A signal ends the wait at once; the command then ends on the signal it was handed.
  while [ -n "$stopped_by" ] && kill -0 "$child_pid" 2> /dev/null; do wait "$child_pid" 2> /dev/null || true; done
  child_pid=""
  return 0
}
run_child() {
  env --default-signal=INT "$@" &
  child_pid=$!
  wait_child
}
stopped_status() { if [ "$stopped_by" = INT ]; then echo 130; else echo 143; fi; }
