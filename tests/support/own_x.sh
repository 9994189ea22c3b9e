#!/usr/bin/env bash
# Runs a command under an X server of its own, ended with it:
#   own_x.sh <command> [args...]
# Every unit and drawing test runs this way (CTest's launcher for the test
# executables), so tests that run in parallel never share a pointer, a
# keyboard focus or a screen.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
xvfb_start || exit 1
trap xvfb_stop EXIT
trap 'exit 143' TERM INT
"$@"
