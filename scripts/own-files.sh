# Sourced by the scripts that write files into a folder the program runs in: the one rule by which
# they write, the same as the program's own (docs/running.md, "Outputs written only through names of their own").
# A script writes a file only when the name is its own: a new file, or a regular file of one name.
# Whatever else lies under the name (a symbolic link to a file elsewhere, a file that has another
# name too, a FIFO, whose open would wait for a reader for good) is never written through.
#   own_file NAME        true when nothing lies under NAME, or a regular file of one name
#   new_file NAME        NAME made anew, empty: what lay under the name (but a folder) is removed
#                        first, and the file is created only where no name is (false otherwise)
#   write_file NAME      standard input becomes NAME: written under a new name beside it and
#                        renamed over it (a link in its place is replaced, its file left alone)
#   one_name NAME        a regular file of several names under NAME becomes one of its own: a copy
#                        (its bytes, mode and times) put in its place; the other names keep the file
own_file() {
  if [ ! -e "$1" ] && [ ! -L "$1" ]; then return 0; fi
  [ -f "$1" ] && [ ! -L "$1" ] && [ "$(stat -c %h -- "$1")" = 1 ]
}
new_file() {
  if [ -e "$1" ] || [ -L "$1" ]; then
    [ -d "$1" ] && [ ! -L "$1" ] && return 1
    rm -f -- "$1" || return 1
  fi
  (set -o noclobber; : > "$1") 2> /dev/null
}
write_file() {
  local staged
  staged="$(mktemp -- "$1.XXXXXX")" || return 1
  if cat > "$staged" && chmod 644 -- "$staged" && mv -f -T -- "$staged" "$1"; then return 0; fi
  rm -f -- "$staged"
  return 1
}
one_name() {
  local staged
  staged="$(mktemp -- "$1.XXXXXX")" || return 1
  if cp -p -- "$1" "$staged" && mv -f -T -- "$staged" "$1"; then return 0; fi
  rm -f -- "$staged"
  return 1
}
