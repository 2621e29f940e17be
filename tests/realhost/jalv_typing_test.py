#!/usr/bin/env python3
"""The built LV2 in a host nobody on this project wrote, driven as a user
would: jalv.gtk3 under its own Xvfb with openbox, audio from jackd's dummy
driver, keys and clicks from xdotool. Every service starts here and stops at
the end; HOME is a temporary folder.

Typing must reach every field of the editor: the save sheet's name typed at
once, then each field of FIELDS opened as a user opens it, typed into and
closed with Return, and opened again, typed into and left with Escape. The
checks read the preset and settings files the plug-in writes, so they do not
depend on what the host reports. Before those, the keys that follow a field's
closing must reach the editor: Ctrl+Z right after a value pop-up closes takes
the typed value back, and Return and Space after Tab in the preset name
change no parameter; and a preset renamed in the editor must tell jalv.gtk3
that the state changed, and be in the state jalv.gtk3 saves
(check_renamed_preset_reaches_jalv).

Usage: jalv_typing_test.py <folder holding Quorlin.lv2> <plug-in URI> [host]
(host: jalv.gtk3, the default, or jalv.qt5; jalv.qt5 embeds the editor
through suil's X11-in-Qt5 module, which loads only with libQt5X11Extras, and
leaves its window empty otherwise)
"""

import os
import re
import xml.etree.ElementTree as ElementTree
import shutil
import struct
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30.0

# Exit code for "a program this test needs is not installed": ctest reports
# the test as skipped (SKIP_RETURN_CODE).
MISSING_PROGRAM = 77

# Where things are in the editor, in the units of its design size. The
# editor shows its design scaled evenly and centred in the part of its window
# that shows, on black (at the gui scale where that fits, smaller where it
# does not), so a place on screen is the drawn editor's corner plus the
# design position times its scale (EditorDriver.locate).
DESIGN_SIZE = (600.0, 250.0)
GAIN_KNOB = (36.7, 72.2)
THIRD_BAND = (191.5, 132.6)     # the 62.5 Hz band, flat at 0 dB
RESOLUTION_KNOB = (37.0, 151.0)
PRESET_NAME = (258.9, 14.4)
DESCRIPTION_BUTTON = (207.0, 14.0)  # the preset bar's "i"
SETTINGS_BUTTON = (14.0, 14.0)      # the gear
REDRAW_RATE_TEXT = (450.0, 149.5)   # the settings page's boxes, on their text
GUI_SCALE_TEXT = (450.0, 119.5)
CLEAR_SPOT = (37.0, 235.0)          # under the knobs: nothing there takes a click
MENU_ITEM_HEIGHT = 20.0         # the preset menu's rows
ACTIONS_BELOW_SAVE = 3          # import, export, manage
SHEET_PART = (118.5, 0.0, 37.0, 55.5)   # left of the sheet, where the menu never is


class Failure(Exception):
    pass


# JUCE's menus take no click in their first quarter second (PopupMenu's own
# rule, counted from before they show): a menu seen on screen gets this much
# more before its item is clicked.
MENU_CLICK_AGE = 0.3


def wait_for(what, check, timeout=TIMEOUT, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(interval)
    raise Failure("timed out waiting for " + what)


class Session:
    def __init__(self, bundle_folder, uri, host):
        self.bundle_folder = bundle_folder
        self.uri = uri
        self.host = host
        self.home = tempfile.mkdtemp(prefix="quorlin-realhost-")
        self.processes = []
        self.logs = []
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": self.home,
            "LV2_PATH": bundle_folder,
            "JACK_DEFAULT_SERVER": "quorlin-test-%d" % os.getpid(),
            "JACK_NO_START_SERVER": "1",
            "JACK_NO_AUDIO_RESERVATION": "1",
        })
        os.chmod(self.home, 0o700)

    # -- services ---------------------------------------------------------
    def start(self, name, args, **kwargs):
        log = open(os.path.join(self.home, name + ".log"), "w+")
        self.logs.append((name, log))
        process = subprocess.Popen(args, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        read_end, write_end = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x1000x24",
                            "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb ended at start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        wait_for("the display to take connections",
                 lambda: subprocess.run(["xprop", "-root", "-len", "0"], env=self.env, capture_output=True,
                                        timeout=20).returncode == 0)

    def start_window_manager(self):
        # On a busy machine openbox now and then finds no display it can
        # open and ends: started again then, as a user would.
        manager = [self.start("openbox", ["openbox"])]

        def running():
            if manager[0].poll() is not None:
                manager[0] = self.start("openbox", ["openbox"])
                return False
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.output(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])

        wait_for("the window manager", running)

    def start_audio(self):
        self.start("jackd", ["jackd", "-n", self.env["JACK_DEFAULT_SERVER"], "-d", "dummy",
                             "-r", "48000", "-p", "256"])
        wait_for("jackd", lambda: subprocess.run(["jack_lsp"], env=self.env, capture_output=True,
                                                 timeout=10).returncode == 0)

    def start_host(self):
        # --dump prints what the plug-in sends on its output port, line by
        # line as it comes (see check_renamed_preset_reaches_jalv).
        host = self.start("jalv", ["stdbuf", "-oL", self.host, "--dump", self.uri])

        def window_while_running():
            if host.poll() is not None:
                raise Failure("%s ended with %d" % (self.host, host.returncode))
            return self.find_window("^Quorlin$")

        top = wait_for("the host's window", window_while_running)
        self.run(["xdotool", "windowmove", "--sync", top, "40", "40"])
        # The editor follows its window's size; a known size gives known
        # places. About the editor's own shape, so that what it shows in the
        # middle (the settings page) lies inside the window.
        self.run(["xdotool", "windowsize", "--sync", top, "1200", "540"])
        return top

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def save_screen(self, path):
        if shutil.which("xwd") and "DISPLAY" in self.env:
            subprocess.run(["xwd", "-root", "-silent", "-out", path], env=self.env, timeout=20)
            print("screen at failure: " + path)

    def print_logs(self):
        for name, log in self.logs:
            log.seek(0)
            text = log.read()[-4000:]
            if text.strip():
                print("---- %s ----\n%s" % (name, text))

    # -- X ------------------------------------------------------------------
    def output(self, args):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)
        return result.stdout if result.returncode == 0 else ""

    def run(self, args):
        subprocess.run(args, env=self.env, check=True, capture_output=True, timeout=20)

    def find_window(self, name_pattern):
        ids = self.output(["xdotool", "search", "--onlyvisible", "--name", name_pattern]).split()
        return ids[0] if ids else None

    def plugin_window(self, top):
        """The largest window inside the host's window that has no children:
        the one the plug-in's editor draws into. Returns (x, y, width, height)
        on the screen."""
        best, best_id = None, None
        for line in self.output(["xwininfo", "-tree", "-id", top]).splitlines():
            match = re.search(r"^\s*(0x[0-9a-f]+) .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
            if not match:
                continue
            width, height = int(match.group(2)), int(match.group(3))
            if best is None or width * height > best[2] * best[3]:
                best = (int(match.group(4)), int(match.group(5)), width, height)
                best_id = int(match.group(1), 16)
        if best and best[2] > 200:
            self.plugin_window_id = best_id
            return best
        return None

    def window_area(self, window):
        """A window's (x, y, width, height) on the screen, inside its frame."""
        info = self.output(["xwininfo", "-id", str(window)])
        values = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info))
        if len(values) < 4:
            return None
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def parent_window(self, window):
        match = re.search(r"Parent window id: (0x[0-9a-f]+)", self.output(["xwininfo", "-tree", "-id", str(window)]))
        return int(match.group(1), 16) if match else None

    def plugin_has_keyboard(self):
        """Whether the keyboard's focus is in the plug-in's window: the
        plug-in moves it there as a field of its own takes the keyboard
        (until then the host's window has it), and keys typed from then on
        reach the plug-in after everything sent before them."""
        focus = self.output(["xdotool", "getwindowfocus", "-f"]).strip()
        window = int(focus) if focus.isdigit() else None
        for _ in range(8):
            if window is None:
                return False
            if window == self.plugin_window_id:
                return True
            window = self.parent_window(window)
        return False

    def region_pixels(self, x, y, width, height):
        """The screen's bytes in a rectangle, from xwd (x11-apps)."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              check=True, timeout=20).stdout
        header_size, = struct.unpack(">I", data[0:4])
        bits_per_pixel, bytes_per_line = struct.unpack(">II", data[44:52])
        colours, = struct.unpack(">I", data[76:80])
        pixels = data[header_size + 12 * colours:]
        step = bits_per_pixel // 8
        return b"".join(pixels[row * bytes_per_line + x * step:row * bytes_per_line + (x + width) * step]
                        for row in range(y, y + height))

    def move_pointer(self, x, y):
        """Moves the pointer and returns once the X server has it there.
        (--sync waits for a move, so it is kept for a real one.)"""
        x, y = int(x), int(y)
        if self.pointer() != (x, y):
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y, count=1):
        # The button events carry their place, and the window takes them in
        # order after the move; where JUCE needs to have followed the
        # pointer first (a menu's item), the caller waits for that.
        self.move_pointer(x, y)
        self.run(["xdotool", "click", "--repeat", str(count), "--delay", "80", "1"])

    def keyboard_window(self):
        """The window that has the keyboard's focus, as xdotool names it."""
        return self.output(["xdotool", "getwindowfocus"]).strip()

    def activate(self, window):
        """Brings a window to the front and returns once it has the keyboard."""
        self.run(["xdotool", "windowactivate", "--sync", window])
        wait_for("the keyboard to go to window " + window, lambda: self.keyboard_window() == window)

    def pointer(self):
        location = dict(entry.split("=", 1) for entry in
                        self.output(["xdotool", "getmouselocation", "--shell"]).split() if "=" in entry)
        return int(location.get("X", -1)), int(location.get("Y", -1))

    def type_and_return(self, text):
        self.run(["xdotool", "type", "--delay", "40", "--", text])
        self.run(["xdotool", "key", "Return"])


class EditorDriver:
    def __init__(self, session, top, minimum_width=200):
        """minimum_width: the plug-in's window is taken once it is at least
        that wide (pixels), so a resize asked for beforehand has landed."""
        self.session = session
        def resized_window():
            window = session.plugin_window(top)
            return window if window and window[2] >= minimum_width else None

        self.top = top
        self.x, self.y, self.width, self.height = wait_for("the plug-in's window", resized_window)
        self.scale = min(self.width / DESIGN_SIZE[0], self.height / DESIGN_SIZE[1])

        # The editor lays itself out after the window's resize.
        self.settled_look()
        self.locate()

    def locate(self):
        """Finds the editor where it is drawn: the part of the plug-in's
        window that is not black, within what the host's window shows.
        Returns its (x, y, width, height) on the screen."""
        window = self.session.plugin_window(self.top)
        shown = self.session.window_area(self.top)
        if window is None or shown is None:
            raise Failure("the plug-in's window is gone")
        left, top = max(window[0], shown[0]), max(window[1], shown[1])
        right = min(window[0] + window[2], shown[0] + shown[2])
        bottom = min(window[1] + window[3], shown[1] + shown[3])
        drawn = drawn_area(self.session.region_pixels(left, top, right - left, bottom - top), right - left, bottom - top)
        if drawn is None:
            raise Failure("nothing of the editor is drawn")
        self.x, self.y = left + drawn[0], top + drawn[1]
        self.width, self.height = drawn[2], drawn[3]
        self.scale = self.width / DESIGN_SIZE[0]
        return self.x, self.y, self.width, self.height

    def editor_look(self):
        """The screen's bytes over the whole editor."""
        return self.session.region_pixels(self.x, self.y, self.width, self.height)

    def settled_look(self, looks=3, interval=0.2):
        """Waits until what the editor shows stays the same across `looks`
        looks in a row and returns it. A field open for typing never does:
        its caret blinks about every 0.4 s."""
        history = []

        def settled():
            history.append(self.editor_look())
            del history[:-looks]
            return len(history) == looks and all(look == history[0] for look in history)

        wait_for("the editor to settle", settled, interval=interval)
        return history[-1]

    def open_for_typing(self, point, count=1):
        """Clicks (count 2: double-clicks) on a place that opens a field and
        returns once keys typed reach the plug-in, after the click."""
        self.session.click(*self.at(point), count=count)
        wait_for("the keyboard to go to the plug-in", self.session.plugin_has_keyboard)

    def at(self, point):
        return self.x + point[0] * self.scale, self.y + point[1] * self.scale

    def double_click(self, point):
        self.session.click(*self.at(point), count=2)

    def open_save_sheet(self):
        """Opens the save sheet from the preset menu; returns a check that
        tells whether the sheet has gone again."""
        # A single click opens the menu once it has proved no double-click.
        # A click that lands while the editor still closes a pop-up is spent
        # on that: click again, as a user would.
        menu = None
        for attempt in range(3):
            self.session.click(*self.at(PRESET_NAME))
            try:
                menu = wait_for("the preset menu", lambda: self.session.find_window("^menu$"), timeout=8)
                break
            except Failure:
                if attempt == 2:
                    raise
        seen = time.monotonic()
        geometry = self.session.output(["xdotool", "getwindowgeometry", "--shell", menu])
        values = dict(line.split("=", 1) for line in geometry.split())
        menu_area = (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

        def menu_drawn():
            pixels = self.session.region_pixels(*menu_area)
            return pixels != pixels[:4] * (len(pixels) // 4)

        wait_for("the preset menu to be drawn", menu_drawn)
        row = MENU_ITEM_HEIGHT * self.scale
        save_x = int(values["X"]) + int(values["WIDTH"]) // 2
        save_y = int(values["Y"]) + int(values["HEIGHT"]) - (ACTIONS_BELOW_SAVE + 0.5) * row
        # The sheet opens over the top middle of the editor; its left part
        # lies where the menu never is.
        left, top, width, height = SHEET_PART
        sheet_part = (int(self.x + left * self.scale), int(self.y + top * self.scale),
                      int(width * self.scale), int(height * self.scale))
        before = self.session.region_pixels(*sheet_part)
        sheet_shows = lambda: self.session.region_pixels(*sheet_part) != before
        # On a busy machine the menu can still miss a click it already shows
        # hovered: while it stays open, click again, as a user would.
        for attempt in range(3):
            # The menu picks its item from where it last saw the pointer: it
            # shows the item lit once it has.
            if attempt == 0:
                unlit = self.session.region_pixels(*menu_area)
                self.session.move_pointer(save_x, save_y)
                wait_for("the menu to light its save item", lambda: self.session.region_pixels(*menu_area) != unlit)
            time.sleep(max(0.0, seen + MENU_CLICK_AGE - time.monotonic()))
            self.session.click(save_x, save_y)
            try:
                wait_for("the save sheet", sheet_shows, timeout=5)
                break
            except Failure:
                if self.session.find_window("^menu$") is None:
                    wait_for("the save sheet", sheet_shows)
                    break
                if attempt == 2:
                    raise
        return lambda: self.session.region_pixels(*sheet_part) == before

    def save_preset(self, name, presets_folder, typed=True):
        """Saves the preset as `name`, typed into the sheet, or when not
        typed, under the name the sheet proposes (the preset's own), which
        must be `name`. Returns the file's path."""
        self.open_save_sheet()
        # Typed at once, with no click into the field: it must have the
        # keyboard as it opens.
        if typed:
            self.session.type_and_return(name)
        else:
            self.session.run(["xdotool", "key", "Return"])
        path = os.path.join(presets_folder, name + ".qrlnpreset")
        wait_for("the preset file " + path, lambda: os.path.isfile(path) and os.path.getsize(path) > 0)
        return path


def drawn_area(pixels, width, height):
    """The smallest rectangle (x, y, width, height) holding every pixel of
    an xwd capture (region_pixels: `width` by `height` pixels) that is not
    black; None when all are."""
    step = len(pixels) // max(1, width * height)
    row_bytes = width * step
    # 1 for a colour byte above black's; a fourth byte of a pixel is none.
    lit = bytes(0 if value <= 8 else 1 for value in range(256))

    def first(row, indices):
        for index in indices:
            if row[index] and index % step < 3:
                return index // step
        return None

    left, right, lines = None, None, []
    for y, start in enumerate(range(0, len(pixels) - row_bytes + 1, row_bytes)):
        row = pixels[start:start + row_bytes].translate(lit)
        begin_at, end_at = row.find(1), row.rfind(1)
        if begin_at < 0:
            continue
        begin = first(row, range(begin_at, row_bytes))
        end = first(row, range(end_at, -1, -1))
        if begin is None:
            continue
        lines.append(y)
        left = begin if left is None else min(left, begin)
        right = end if right is None else max(right, end)
    if not lines:
        return None
    return left, lines[0], right - left + 1, lines[-1] - lines[0] + 1


def attribute(path, name):
    with open(path, encoding="utf-8") as f:
        match = re.search(r'\b%s="([^"]*)"' % re.escape(name), f.read())
    return float(match.group(1)) if match else None


def text_attribute(path, name):
    root = ElementTree.parse(path).getroot()
    for element in root.iter():
        if name in element.attrib:
            return element.get(name)
    return None


def setting(path, name):
    """A value of the settings file as a number; None while the file or the
    value is not there."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    for value in root.iter("VALUE"):
        if value.get("name") == name:
            try:
                return float(value.get("val"))
            except (TypeError, ValueError):
                return None
    return None


# Every field of the editor that takes typed text: where a user opens it,
# the text typed and kept with Return, the text typed and left with Escape,
# and the attribute of the file the plug-in writes that shows the kept text.
# The preset name shows as the name of the preset file saved last.
PRESET_FIELDS = (
    # (field, double-click on, kept, left, preset attribute, kept value)
    ("preset name", PRESET_NAME, "renamed", "not the name", None, None),
    ("gain knob's pop-up", GAIN_KNOB, "-3", "-9", "gain", -3.0),
    ("resolution knob's pop-up", RESOLUTION_KNOB, "40", "20", "resolution", 40.0),
    ("62.5 Hz band's pop-up", THIRD_BAND, "7", "-5", "gain62", 7.0),
)
DESCRIPTION = "typed description"
SETTING_FIELDS = {
    # field: (click on its text, kept, left, setting, kept value)
    "redraw rate": (REDRAW_RATE_TEXT, "45", "90", "guirate", 45.0),
    "gui scale": (GUI_SCALE_TEXT, "150", "75", "guiscale", 150.0),
}


def type_into_every_field(session, editor, presets_folder):
    """Types into every field of the editor in turn, as a user does, and
    reads what the plug-in wrote. The settings come last: a new gui scale
    changes the editor's size."""
    def typed(point, text, key, clicks):
        editor.open_for_typing(point, clicks)
        session.run(["xdotool", "type", "--delay", "40", "--", text])
        session.run(["xdotool", "key", key])
        # What the key closes goes with the editor's next message round:
        # closed once the field's caret has stopped blinking.
        editor.settled_look()

    double_click, single_click = 2, 1
    click = lambda place: session.click(*place)

    # The save sheet, left with Escape: nothing is saved.
    sheet_gone = editor.open_save_sheet()
    session.run(["xdotool", "type", "--delay", "40", "--", "never saved"])
    session.run(["xdotool", "key", "Escape"])
    wait_for("Escape to close the save sheet", sheet_gone, timeout=5)

    for field, point, kept, left, _, _ in PRESET_FIELDS:
        typed(point, kept, "Return", double_click)
        typed(point, left, "Escape", double_click)

    # The description takes every key, Return too, at its caret, and closes
    # with a click outside; what was typed stays.
    editor.open_for_typing(DESCRIPTION_BUTTON)
    session.run(["xdotool", "type", "--delay", "40", "--", DESCRIPTION])
    session.click(*editor.at(CLEAR_SPOT))
    editor.settled_look()

    # Proposed by the sheet: the preset's name, which the bar renamed.
    renamed = PRESET_FIELDS[0][2]
    try:
        saved = editor.save_preset(renamed, presets_folder, typed=False)
    except Failure as failure:
        raise Failure("the preset name typed into the preset bar was not taken (%s)" % failure)
    for field, _, _, _, name, expected in PRESET_FIELDS[1:]:
        wait_for("the %s's %s = %g in the saved preset" % (field, name, expected),
                 lambda: attribute(saved, name) == expected, timeout=5)
    if DESCRIPTION not in (text_attribute(saved, "presetdesc") or ""):
        raise Failure("the typed description is not in the saved preset")
    for never in ("never saved", PRESET_FIELDS[0][3]):
        if os.path.exists(os.path.join(presets_folder, never + ".qrlnpreset")):
            raise Failure("a field left with Escape saved the preset \"%s\"" % never)
    print("every field of the preset typed into, saved in " + saved)

    settings = os.path.join(os.path.dirname(presets_folder), "Quorlin.settings")
    # The page opens as the plug-in takes the click, before the click on
    # its field that follows.
    click(editor.at(SETTINGS_BUTTON))
    rate_point, rate_kept, rate_left, rate_name, rate_value = SETTING_FIELDS["redraw rate"]
    scale_point, scale_kept, scale_left, scale_name, scale_value = SETTING_FIELDS["gui scale"]
    typed(scale_point, scale_left, "Escape", single_click)
    typed(rate_point, rate_kept, "Return", single_click)
    typed(rate_point, rate_left, "Escape", single_click)
    # The file is saved a few seconds after the last change, with every
    # change made until then.
    wait_for("%s = %g in the settings file" % (rate_name, rate_value),
             lambda: setting(settings, rate_name) == rate_value, timeout=10)
    if setting(settings, scale_name) == float(scale_left):
        raise Failure("the gui scale left with Escape was written")
    typed(scale_point, scale_kept, "Return", single_click)
    wait_for("%s = %g in the settings file" % (scale_name, scale_value),
             lambda: setting(settings, scale_name) == scale_value, timeout=10)
    if setting(settings, rate_name) != rate_value:
        raise Failure("the redraw rate left with Escape was written")
    print("both settings typed into, saved in " + settings)


# The gui scale typed in turn, and the width the editor is drawn at then,
# in pixels: smaller as well as larger, whatever size the host keeps its
# window at.
SCALE_STEPS = (("150", 900), ("100", 600), ("200", 1200), ("150", 900))

# Window sizes a user drags the host's window to, of other shapes than the
# editor's (the menu bar takes some of the height).
WINDOW_SIZES = ((800, 600), (1400, 450))


def check_scale_takes_effect(session, editor, presets_folder):
    """Types each gui scale of SCALE_STEPS into its box on the settings page
    (open from type_into_every_field) and waits for the editor to be drawn
    at that scale and for the settings file to hold it."""
    settings = os.path.join(os.path.dirname(presets_folder), "Quorlin.settings")
    for percent, width in SCALE_STEPS:
        editor.locate()
        editor.open_for_typing(SETTING_FIELDS["gui scale"][0])
        session.type_and_return(percent)

        height = width * DESIGN_SIZE[1] / DESIGN_SIZE[0]

        def drawn_at_scale():
            try:
                _, _, drawn_width, drawn_height = editor.locate()
            except Failure:
                return False
            return abs(drawn_width - width) <= 2 and abs(drawn_height - height) <= 2

        try:
            wait_for("the editor drawn %d px wide" % width, drawn_at_scale, timeout=10)
        except Failure:
            raise Failure("at a gui scale of %s %% the editor is drawn %d x %d, not %d x %d"
                          % (percent, editor.width, editor.height, width, height))
        wait_for("guiscale = %s in the settings file" % percent,
                 lambda: setting(settings, "guiscale") == float(percent), timeout=10)
        editor.settled_look()
        print("gui scale %s %%: the editor is drawn %d x %d" % (percent, editor.width, editor.height))


def check_editor_fits_window(session, editor, top):
    """Drags the host's window (xdotool) to each of WINDOW_SIZES and waits
    for the whole editor to be drawn inside what the window shows, in its
    own shape: no control cut off. Then, in the last size, types a gui scale
    too large for it: jalv.qt5 resizes the plug-in's window for it but not
    its own, and the editor must still show whole."""
    steps = [(size, None) for size in WINDOW_SIZES] + [(WINDOW_SIZES[-1], "200")]
    for (width, height), percent in steps:
        if percent is None:
            session.run(["xdotool", "windowsize", "--sync", top, str(width), str(height)])
        else:
            editor.open_for_typing(SETTING_FIELDS["gui scale"][0])
            session.type_and_return(percent)
        shown = wait_for("the host's window at %d x %d" % (width, height),
                         lambda: (lambda area: area if area and area[2] == width else None)(session.window_area(top)))

        def fits():
            try:
                x, y, drawn_width, drawn_height = editor.locate()
            except Failure:
                return False
            inside = (x >= shown[0] and y >= shown[1] and x + drawn_width <= shown[0] + shown[2]
                      and y + drawn_height <= shown[1] + shown[3])
            shape = abs(drawn_width / drawn_height - DESIGN_SIZE[0] / DESIGN_SIZE[1]) < 0.03
            return inside and shape

        try:
            wait_for("the whole editor inside the window", fits, timeout=10)
        except Failure:
            raise Failure("in a %d x %d window the editor is drawn at %d, %d, %d x %d of the window's %s"
                          % (width, height, editor.x, editor.y, editor.width, editor.height, shown))
        editor.settled_look()
        print("window %d x %d%s: the editor is drawn whole, %d x %d"
              % (width, height, " at %s %%" % percent if percent else "", editor.width, editor.height))


def parameter_values(path):
    """Every parameter's value in a preset file: the params element's
    switches and knobs and every band of the eq element."""
    root = ElementTree.parse(path).getroot()
    values = {}
    for element in root.iter():
        if element.tag == "params":
            values.update({name: element.get(name) for name in ("bypass", "resolution", "gain", "listenmasked")})
        elif element.tag == "eq":
            values.update(element.attrib)
    return values


def keys_after_closing(session, editor, presets_folder):
    """The keyboard goes back to the editor when a field closes: Ctrl+Z
    pressed right after a value pop-up closed with Return (no click in
    between) takes the typed value back; and Tab in the preset name keeps
    the name without leaving an unseen focus behind, so the Return and
    Space that follow change no parameter (the listen switch, a button).
    The values in force come from a preset saved first."""
    editor.settled_look()
    before = parameter_values(editor.save_preset("before the closing keys", presets_folder))
    editor.settled_look()
    editor.open_for_typing(GAIN_KNOB, 2)
    session.type_and_return("-7")
    editor.settled_look()
    session.run(["xdotool", "key", "ctrl+z"])
    undone = editor.save_preset("undone after the pop-up", presets_folder)
    if attribute(undone, "gain") != float(before["gain"]):
        raise Failure("Ctrl+Z right after the gain pop-up closed left gain = %s (typed -7, before %s)"
                      % (attribute(undone, "gain"), before["gain"]))
    print("Ctrl+Z right after the pop-up took the typed gain back")

    editor.settled_look()
    editor.open_for_typing(PRESET_NAME, 2)
    session.run(["xdotool", "type", "--delay", "40", "--", "tabbed"])
    session.run(["xdotool", "key", "Tab"])
    editor.settled_look()
    # One Return: a second would switch back what the first switched.
    session.run(["xdotool", "key", "Return", "space"])
    try:
        tabbed = editor.save_preset("tabbed", presets_folder, typed=False)
    except Failure as failure:
        raise Failure("the preset name left with Tab was not kept (%s)" % failure)
    after = parameter_values(tabbed)
    changed = {name: (value, after.get(name)) for name, value in before.items() if after.get(name) != value}
    if changed:
        raise Failure("Return and Space after Tab in the preset name changed parameters: %s" % changed)
    print("Tab kept the preset name; the Return and Space after it changed no parameter")

# jalv 1.6 does nothing with a plug-in's state:StateChanged: it saves a state
# only when asked (jalv.gtk3's File > Save, Ctrl+S; jalv.qt5 has no such
# item). What the plug-in sends on its output port shows in jalv.gtk3's
# --dump; jalv.qt5's shows none of it, not even the values the plug-in
# announces as it starts.
STATE_CHANGED = "<http://lv2plug.in/ns/ext/state#StateChanged>"
RENAMED_PRESET = "lostname"

# JUCE's base64 (MemoryBlock::toBase64Encoding): the byte count, a dot, then
# six bits per character from this alphabet, lowest bits first.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    count, _, body = text.partition(".")
    value = sum(JUCE_BASE64.index(c) << (6 * i) for i, c in enumerate(body))
    return value.to_bytes(int(count), "little") if body else b""


def check_renamed_preset_reaches_jalv(session, editor, top):
    """A preset renamed in the editor changes no parameter, yet the plug-in
    tells its host that its state changed; and the state jalv.gtk3 saves
    holds the new name."""
    if session.host != "jalv.gtk3":
        print("%s shows nothing the plug-in sends: the renamed preset is not looked for" % session.host)
        return
    log = os.path.join(session.home, "jalv.log")

    def told():
        with open(log, encoding="utf-8", errors="replace") as f:
            return f.read().count(STATE_CHANGED)

    # What the steps before sent has arrived once the count stays put.
    last = [None]

    def quiet():
        now = told()
        settled = now == last[0]
        last[0] = now
        return (now,) if settled else None

    before = wait_for("jalv's dump to settle", quiet, interval=0.5)[0]
    editor.open_for_typing(PRESET_NAME, 2)
    session.type_and_return(RENAMED_PRESET)
    wait_for("the plug-in to tell jalv that its state changed", lambda: told() > before, timeout=10)
    print("the renamed preset sends jalv state:StateChanged")

    folder = os.path.join(session.home, "saved-state")
    session.activate(top)
    session.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"])
    dialog = wait_for("jalv's Save State dialog", lambda: session.find_window("^Save State$"))
    session.activate(dialog)
    session.run(["xdotool", "type", "--delay", "40", "--", folder])
    state_file = os.path.join(folder, "state.ttl")
    # The name field completes what is typed, and a Return that comes while
    # it does is spent on that: pressed again, as a user would.
    for attempt in range(3):
        session.run(["xdotool", "key", "Return"])
        try:
            wait_for("jalv to save its state", lambda: os.path.isfile(state_file) and os.path.getsize(state_file) > 0,
                     timeout=5)
            break
        except Failure:
            if attempt == 2:
                raise
    with open(state_file, encoding="utf-8") as f:
        match = re.search(r'StateString>\s*"([^"]*)"', f.read())
    saved = juce_base64_decode(match.group(1)).decode("utf-8", "replace") if match else ""
    if 'progname="%s"' % RENAMED_PRESET not in saved:
        raise Failure("the state jalv saved does not hold the renamed preset")
    wait_for("the Save State dialog to close", lambda: session.find_window("^Save State$") is None)
    print("the state jalv saved holds the renamed preset")


# A preset whose name holds a CJK ideograph, which the editor's own typefaces
# lack, loaded with the preset bar's next-preset arrow: the name must show the
# ideograph, drawn from an installed font, not a blank gap.
IDEOGRAPH = "\u4e2d"
NEXT_PRESET_ARROW = (409.0, 14.0)          # the preset bar's down arrow
PRESET_NAME_AREA = (215.0, 6.0, 170.0, 16.0)


def ink(pixels, count):
    """How much `count` pixels differ from their commonest colour, in pixels
    of full difference."""
    step = len(pixels) // count
    colours = [pixels[i:i + 3] for i in range(0, step * count, step)]
    counts = {}
    for colour in colours:
        counts[colour] = counts.get(colour, 0) + 1
    background = max(counts, key=counts.get)
    return sum(max(abs(a - b) for a, b in zip(colour, background)) for colour in colours) / 255.0


def check_ideograph_in_preset_name(session, editor, preset_file):
    if not session.output(["fc-list", ":charset=%x" % ord(IDEOGRAPH), "file"]).strip():
        print("fc-list finds no installed font that holds U+4E2D: the ideograph in the preset name is not checked")
        return
    folder, name = os.path.split(os.path.splitext(preset_file)[0])
    # Sorts right after the preset loaded now.
    shutil.copyfile(preset_file, os.path.join(folder, name + " " + IDEOGRAPH + ".qrlnpreset"))
    left, top, width, height = PRESET_NAME_AREA
    area = (int(editor.x + left * editor.scale), int(editor.y + top * editor.scale),
            int(width * editor.scale), int(height * editor.scale))
    before = session.region_pixels(*area)
    session.click(*editor.at(NEXT_PRESET_ARROW))
    wait_for("the preset with an ideograph in its name to show", lambda: session.region_pixels(*area) != before)
    editor.settled_look()
    # The ideograph covers more than a square of the text's height one pixel
    # wide; a blank gap covers nothing.
    added = ink(session.region_pixels(*area), area[2] * area[3]) - ink(before, area[2] * area[3])
    text_height = 15.0 * editor.scale
    if added < text_height:
        raise Failure("the ideograph in the preset name \"%s %s\" is not drawn (it adds %.1f pixels of ink, "
                      "less than %.1f)" % (name, IDEOGRAPH, added, text_height))
    print("the ideograph in the preset name drawn (%.1f pixels of ink)" % added)


def main():
    bundle_folder, uri = os.path.abspath(sys.argv[1]), sys.argv[2]
    host = sys.argv[3] if len(sys.argv) > 3 else "jalv.gtk3"
    for tool in ("Xvfb", "openbox", "jackd", "jack_lsp", host, "stdbuf", "xdotool", "xwininfo", "xprop", "xwd"):
        if shutil.which(tool) is None:
            print("missing program: " + tool)
            return MISSING_PROGRAM

    session = Session(bundle_folder, uri, host)
    presets = os.path.join(session.home, ".config", "Havelund", "com.havelund.quorlin", "Presets")
    try:
        session.start_display()
        session.start_window_manager()
        session.start_audio()
        top = session.start_host()
        editor = EditorDriver(session, top, minimum_width=900)

        first = editor.save_preset("typed at once", presets)
        print("saved " + first)

        # Characters the embedded typefaces lack, in the preset bar.
        check_ideograph_in_preset_name(session, editor, first)

        # Keys right after a field closes reach the editor, and Tab leaves
        # no unseen focus.
        keys_after_closing(session, editor, presets)

        # A text that is no parameter must still reach the host's state.
        check_renamed_preset_reaches_jalv(session, editor, top)

        type_into_every_field(session, editor, presets)
        # The gui scale shrinks as well as grows; a window dragged to
        # another shape shows the whole editor (jalv.gtk3's window does not
        # shrink below what the editor asked for).
        check_scale_takes_effect(session, editor, presets)
        if host == "jalv.qt5":
            check_editor_fits_window(session, editor, top)
        return 0
    except (Failure, subprocess.SubprocessError) as error:
        print("FAILED: %s" % error)
        session.save_screen(os.path.join(os.getcwd(), "realhost-failure.xwd"))
        session.print_logs()
        return 1
    finally:
        session.stop()
        shutil.rmtree(session.home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
