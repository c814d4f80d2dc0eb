#!/bin/sh
# Runs a command (a Windows program under Wine) in a pseudo-terminal, so that
# Wine gives it a console, and exits with its status. The terminal's input is
# held open with nothing typed until the command ends: at the end of its input
# script would type into the console. What the console showed is printed at
# the end, without its escape sequences.
log=$(mktemp) && fifo=$(mktemp -u) && mkfifo "$fifo" || exit 1
script -qec "$*" /dev/null <"$fifo" >"$log" 2>&1 &
pid=$!
exec 3>"$fifo"
rm -f "$fifo"
wait "$pid"
status=$?
exec 3>&-
sed 's/\x1b\[1\?C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$log"
rm -f "$log"
exit "$status"
