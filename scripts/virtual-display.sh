#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. The server keeps running
# when its last client leaves (-noreset): by default it resets then, and a
# test program that connected in that moment has its connection dropped
# (SIGPIPE or a refused display), which a parallel test run meets now and then.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
