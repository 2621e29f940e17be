#!/usr/bin/env python3
"""The built Standalone application under its own Xvfb with openbox (audio
from jackd's dummy driver), driven as a user would with xdotool, for the
keys that follow a field's closing (jalv_typing_test.keys_after_closing):
Ctrl+Z right after the gain pop-up closes takes the typed value back, and
Return and Space after Tab in the preset name change no parameter.

The application draws its editor in its own window, below its title bar and
the bar that says its input is muted: the editor is the bottom part of the
window, as wide as the window. HOME is a temporary folder.

Usage: standalone_keys_test.py <the Standalone program>
"""

import os
import re
import shutil
import subprocess
import sys

from jalv_typing_test import (DESIGN_SIZE, EditorDriver, Failure, MISSING_PROGRAM, Session, keys_after_closing,
                              wait_for)


class StandaloneSession(Session):
    def __init__(self, program):
        Session.__init__(self, os.path.dirname(program), "", program)

    def start_host(self):
        host = self.start("standalone", [self.host])

        def window_while_running():
            if host.poll() is not None:
                raise Failure("the Standalone ended with %d" % host.returncode)
            return self.find_window("^Quorlin$")

        top = wait_for("the Standalone's window", window_while_running)
        self.run(["xdotool", "windowmove", "--sync", top, "40", "40"])
        self.plugin_window_id = int(top)
        return top

    def plugin_window(self, top):
        """The editor's place on the screen: the bottom of the window, as
        wide as the window, in the editor's shape."""
        info = self.output(["xwininfo", "-id", str(top)])
        values = {name: int(value) for name, value in
                  re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
        if len(values) < 4:
            return None
        width = values["Width"]
        height = int(round(width * DESIGN_SIZE[1] / DESIGN_SIZE[0]))
        if height >= values["Height"]:
            return None
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"] + values["Height"] - height,
                width, height)


def main():
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "openbox", "jackd", "jack_lsp", "xdotool", "xwininfo", "xprop", "xwd"):
        if shutil.which(tool) is None:
            print("missing program: " + tool)
            return MISSING_PROGRAM

    session = StandaloneSession(program)
    presets = os.path.join(session.home, ".config", "Havelund", "com.havelund.quorlin", "Presets")
    try:
        session.start_display()
        session.start_window_manager()
        session.start_audio()
        top = session.start_host()
        editor = EditorDriver(session, top)
        keys_after_closing(session, editor, presets)
        return 0
    except (Failure, subprocess.SubprocessError) as error:
        print("FAILED: %s" % error)
        session.save_screen(os.path.join(os.getcwd(), "realhost-standalone-failure.xwd"))
        session.print_logs()
        return 1
    finally:
        session.stop()
        shutil.rmtree(session.home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
