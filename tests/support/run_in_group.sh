#!/usr/bin/env bash
# Runs a test in a process group of its own and ends whatever it left behind there (an office it
# started, a program it drove), so nothing outlives the test and holds the runner's output open.
set -m
"$@" &
pid=$!
wait "$pid"
status=$?
pkill -KILL -g "$pid" 2>/dev/null
exit "$status"
