#!/usr/bin/env python3
"""The built LV2 in a host nobody on this project wrote, driven as a user
would: jalv.gtk3 under its own Xvfb with openbox, audio from jackd's dummy
driver, keys and clicks from xdotool. Every service starts here and stops at
the end; HOME is a temporary folder.

Typing must reach every field of the editor: the save sheet's name typed at
once, then each field of FIELDS opened as a user opens it, typed into and
closed with Return, and opened again, typed into and left with Escape. The
checks read the preset and settings files the plug-in writes, so they do not
depend on what the host reports.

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
# editor fills its window by scaling its design evenly until it covers both
# sides (cutting off what overhangs), so a place on screen is the window's
# corner plus the design position times that scale.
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
        host = self.start("jalv", [self.host, self.uri])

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

        self.x, self.y, self.width, self.height = wait_for("the plug-in's window", resized_window)
        self.scale = max(self.width / DESIGN_SIZE[0], self.height / DESIGN_SIZE[1])

        # The editor lays itself out after the window's resize.
        self.settled_look()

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
    for tool in ("Xvfb", "openbox", "jackd", "jack_lsp", host, "xdotool", "xwininfo", "xprop", "xwd"):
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

        type_into_every_field(session, editor, presets)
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
