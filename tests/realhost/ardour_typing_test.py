#!/usr/bin/env python3
"""The built plug-in in Ardour, driven as a user would: Ardour under its own
Xvfb with openbox, audio from jackd's dummy driver, keys and clicks from
xdotool. Every service starts here and stops at the end; HOME is a
temporary folder.

Ardour is prepared so that it asks nothing: its configuration folder holds
the mark of an earlier start, the audio system (the running jackd) and the
answer to its memory warning; the session is made beforehand by ardour7-lua
with one track holding the plug-in, and names the plug-in's window as open,
so Ardour opens it with the session.

Typing must reach the editor's fields, as in jalv: the save sheet's name
typed at once, then the enable switch: its click sticks, Ctrl+Z takes it
back, and Ardour's own bypass shows on it without leaving an undo step;
these checks compare what the screen shows of the switch and of the undo and
redo buttons.

Then Ardour must hear of the editor's edits: a value typed into the gain
knob's pop-up marks Ardour's saved session modified (its title), and after
that value and after a drag on the knob the session Ardour saves (Ctrl+S)
holds the editor's Master Gain. Ardour 7.3 keeps such a value only for the
VST3: the LV2's parameters are LV2 properties, and Ardour takes no change of
a property from a plug-in (README, "What it does not do on Linux"), so there
the value check says so and passes.

Then, as in jalv (jalv_typing_test.keys_after_closing), Ctrl+Z right after
the gain pop-up closes must take the typed value back, and Return and Space
after Tab in the preset name must change no parameter.
A preset renamed in the editor and a typed description, no parameters but
saved with the session, must mark it modified too, and Ctrl+Q must then ask;
saved, quit and opened again, the session shows unmodified and holds both.

Last, every field of the editor is typed into as in jalv
(jalv_typing_test.type_into_every_field), checked in the files the plug-in
writes.

Usage: ardour_typing_test.py <folder holding the bundle> <plug-in id> [LV2|VST3]
(the id is the LV2 URI, or the VST3's name as Ardour lists it)
"""

import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

from jalv_typing_test import (EditorDriver, Failure, GAIN_KNOB, MISSING_PROGRAM, Session, attribute,
                              check_scale_takes_effect, keys_after_closing, type_into_every_field, wait_for)
from jalv_typing_test import CLEAR_SPOT, DESCRIPTION_BUTTON, PRESET_NAME, text_attribute

ARDOUR_LIBRARIES = "/usr/lib/ardour7"
VST3_SCANNER = os.path.join(ARDOUR_LIBRARIES, "ardour-vst3-scanner")

# Parts of the editor whose look the test compares, in design units
# (left, top, width, height).
ENABLE_SWITCH = (578.0, 5.0, 16.0, 16.0)
UNDO_AND_REDO = (424.0, 5.0, 40.0, 16.0)

# Ardour's own bypass button sits in the bar above the plug-in, packed to its
# right end: its centre in pixels left of that end and above the editor.
HOST_BYPASS_FROM_RIGHT = 69
HOST_BYPASS_ABOVE_EDITOR = 17

# ardour7-lua takes a few seconds for the session.
SESSION_TIMEOUT = 90.0

# How long a change that should not happen is given to show itself.
SETTLE = 1.0

# How far a drag on the gain knob moves the pointer up, in pixels.
GAIN_DRAG = 40

# Two looks of a part are the same when their bytes differ by less than this
# on average: redrawn edges differ a little from one drawing to the next,
# while the switch's two states differ in colour over most of it.
SAME_LOOK = 6.0


CREATE_SESSION = r"""
-- How far it came, in its log even when it hangs.
local function say (text) print (text) io.stdout:flush () end
AudioEngine:set_backend ("JACK", "", "")
local session = create_session (arg[1], "typing", 48000)
local tracks = session:new_audio_track (2, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin (session, arg[2], ARDOUR.PluginType[arg[3]], "")
assert (not plugin:isnil (), "no plug-in " .. arg[2])
assert (tracks:front ():add_processor_by_index (plugin, 0, nil, true) == 0)
say ("plug-in added")
session:save_state ("", false, false, false, false, false)
say ("session saved")
close_session ()
say ("session closed")
"""

ENGINE_STATE = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>%s</Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000"
               buffer-size="256" n-periods="2" input-latency="0" output-latency="0" lm-input=""
               lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
"""


def host_scale_gain(decibels):
    """Master Gain as the plug-in reports it to hosts: its range, -140 to
    +24 dB, normalised along a fourth-power curve."""
    return ((decibels + 140.0) / 164.0) ** 4


def same(first, second):
    return len(first) == len(second) and \
        sum(abs(a - b) for a, b in zip(first, second)) < SAME_LOOK * len(first)


class ArdourSession(Session):
    def __init__(self, bundle_folder, plugin_id, plugin_type):
        super().__init__(bundle_folder, plugin_id, "ardour")
        self.plugin_type = plugin_type
        if plugin_type != "LV2":
            del self.env["LV2_PATH"]
        self.config = os.path.join(self.env["XDG_CONFIG_HOME"], "ardour7")

    def prepare_configuration(self):
        """What a first start would ask, answered beforehand."""
        os.makedirs(self.config)
        open(os.path.join(self.config, ".a7"), "w").close()
        # Ardour connects new tracks and busses to the sound card from a
        # thread of its own; under load that thread and a plug-in added at
        # the same moment have been seen to wait for each other for good.
        # The test needs no connections.
        options = ('<Option name="auto-connect-standard-busses" value="0"/>'
                   '<Option name="input-auto-connect" value=""/>'
                   '<Option name="output-auto-connect" value=""/>')
        if self.plugin_type == "VST3":
            # Ardour looks for VST3 bundles only along its own path, and a
            # session made without its window finds only bundles its scanner
            # has indexed already.
            options += '<Option name="plugin-path-vst3" value="%s"/>' % self.bundle_folder
            scanner_env = dict(self.env)
            scanner_env["LD_LIBRARY_PATH"] = ARDOUR_LIBRARIES
            bundles = [os.path.join(self.bundle_folder, name) for name in os.listdir(self.bundle_folder)
                       if name.endswith(".vst3")]
            subprocess.run([VST3_SCANNER, "--quiet"] + bundles, env=scanner_env, check=True,
                           capture_output=True, timeout=120)
        with open(os.path.join(self.config, "config"), "w") as f:
            f.write(ENGINE_STATE % options)
        with open(os.path.join(self.config, "instant.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<instant><no-memory-warning/></instant>\n')

    def create_session(self):
        folder = os.path.join(self.home, "session")
        script = os.path.join(self.home, "create.lua")
        with open(script, "w") as f:
            f.write(CREATE_SESSION)
        maker = self.start("ardour7-lua", ["ardour7-lua", script, folder, self.uri, self.plugin_type])
        try:
            maker.wait(timeout=SESSION_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("ardour7-lua did not end (its log says how far it came)")
        path = os.path.join(folder, "typing.ardour")
        if maker.returncode != 0 or not os.path.isfile(path):
            raise Failure("ardour7-lua made no session")
        self.open_plugin_window_with_session(path)
        return path

    def open_plugin_window_with_session(self, path):
        """Ardour reopens the plug-in windows a session names as open."""
        tree = ElementTree.parse(path)
        root = tree.getroot()
        for route in root.iter("Route"):
            for processor in route.iter("Processor"):
                if processor.get("unique-id") == self.uri or processor.get("name") == "Quorlin":
                    extra = root.find("Extra")
                    if extra is None:
                        extra = ElementTree.SubElement(root, "Extra")
                    ui = extra.find("UI")
                    if ui is None:
                        ui = ElementTree.SubElement(extra, "UI")
                    ElementTree.SubElement(ui, "Window", {
                        "name": "P-%s-%s" % (route.get("id"), processor.get("id")),
                        "visible": "1", "x-off": "40", "y-off": "40", "x-size": "-1", "y-size": "-1",
                        "custom-ui": "1"})
                    tree.write(path, encoding="UTF-8", xml_declaration=True)
                    return
        raise Failure("the session holds no plug-in")

    def main_window(self):
        return wait_for("Ardour's main window", lambda: self.find_window(r"typing - Ardour$"))

    def session_modified(self):
        """What Ardour's title shows: a modified session's name starts with '*'."""
        return self.output(["xdotool", "getwindowname", self.main_window()]).startswith("*")

    def save_in_host(self, session_path, plugin_window):
        """Ctrl+S in Ardour's main window; returns once the session file is
        written, with the plug-in's window in front again."""
        main = self.main_window()
        written = os.path.getmtime(session_path)
        self.activate(main)
        self.run(["xdotool", "key", "--clearmodifiers", "ctrl+s"])
        wait_for("Ardour to save the session", lambda: os.path.getmtime(session_path) != written)
        self.activate(plugin_window)

    def host_value(self, session_path, name):
        """The value Ardour saved for one of the plug-in's parameters, or None
        when it keeps none."""
        for processor in ElementTree.parse(session_path).getroot().iter("Processor"):
            if processor.get("type") not in ("lv2", "vst3"):
                continue
            for controllable in processor.iter("Controllable"):
                if controllable.get("name") == name and controllable.get("value") is not None:
                    return float(controllable.get("value"))
        return None

    def start_ardour(self, session_path):
        host = self.start("ardour", ["ardour", "--no-announcements", "--no-splash", session_path])

        def window_while_running():
            if host.poll() is not None:
                raise Failure("ardour ended with %d" % host.returncode)
            return self.find_window(r"Quorlin \(by Havelund\)")

        top = wait_for("the plug-in's window", window_while_running, timeout=90)
        self.run(["xdotool", "windowmove", "--sync", top, "40", "40"])
        return top


class ArdourEditorDriver(EditorDriver):
    def look(self, part):
        """The screen's bytes over a part of the editor, with the pointer
        away from it so that no hover look is part of them."""
        left, top, width, height = part
        area = (int(self.x + left * self.scale), int(self.y + top * self.scale),
                max(1, int(width * self.scale)), max(1, int(height * self.scale)))
        if self.session.pointer() == (0, 0):
            return self.session.region_pixels(*area)
        self.session.move_pointer(0, 0)
        # The part drops its hover look with its next redraw.
        last = [self.session.region_pixels(*area)]

        def unhovered():
            now = self.session.region_pixels(*area)
            settled = now == last[0]
            last[0] = now
            return now if settled else None

        return wait_for("the part to drop its hover look", unhovered, interval=0.15)

    def still_look(self, part):
        """A look of a part that has stopped changing: the undo and redo
        buttons follow an undo at the editor's next redraw, not with the
        switch."""
        def settled():
            first = self.look(part)
            time.sleep(SETTLE / 2)
            second = self.look(part)
            return second if same(first, second) else None
        return wait_for("the look of a part to settle", settled)

    def click_part(self, part):
        left, top, width, height = part
        self.session.click(*self.at((left + width / 2, top + height / 2)))

    def drag_up(self, point, pixels):
        x, y = self.at(point)
        self.session.move_pointer(x, y)
        self.session.run(["xdotool", "mousedown", "1"])
        for step in range(1, 9):
            self.session.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y - pixels * step / 8))])
            time.sleep(0.05)
        self.session.run(["xdotool", "mouseup", "1"])

    def click_host_bypass(self):
        self.session.click(self.x + self.width - HOST_BYPASS_FROM_RIGHT, self.y - HOST_BYPASS_ABOVE_EDITOR)

    def check_enable_switch(self, shared_bypass):
        """The switch's click sticks and Ctrl+Z takes it back; Ardour's bypass
        shows on the switch and leaves no undo step (a new step would end
        the redo that Ctrl+Z made possible).

        shared_bypass: Ardour's bypass is the plug-in's own bypass parameter
        (VST3), so a click on the switch during it ends it. Otherwise
        (LV2's "enabled" port) a click during it changes nothing."""
        on = self.look(ENABLE_SWITCH)
        self.click_part(ENABLE_SWITCH)
        wait_for("the enable switch to show off", lambda: not same(self.look(ENABLE_SWITCH), on))
        off = self.look(ENABLE_SWITCH)
        time.sleep(SETTLE)
        if not same(self.look(ENABLE_SWITCH), off):
            raise Failure("the enable switch's click did not stick")

        self.session.run(["xdotool", "key", "ctrl+z"])
        wait_for("Ctrl+Z to switch the plug-in on again", lambda: same(self.look(ENABLE_SWITCH), on))
        history = self.still_look(UNDO_AND_REDO)

        self.click_host_bypass()
        wait_for("the enable switch to show Ardour's bypass", lambda: same(self.look(ENABLE_SWITCH), off))
        self.click_host_bypass()
        wait_for("the enable switch to show the end of Ardour's bypass", lambda: same(self.look(ENABLE_SWITCH), on))
        if not same(self.look(UNDO_AND_REDO), history):
            raise Failure("Ardour's bypass left an undo step")

        self.click_host_bypass()
        wait_for("the enable switch to show Ardour's bypass again", lambda: same(self.look(ENABLE_SWITCH), off))
        self.click_part(ENABLE_SWITCH)
        if shared_bypass:
            wait_for("the click to end Ardour's bypass", lambda: same(self.look(ENABLE_SWITCH), on))
            # Ardour heard it: its button bypasses once more.
            self.click_host_bypass()
            wait_for("Ardour's bypass after the click", lambda: same(self.look(ENABLE_SWITCH), off))
        else:
            time.sleep(SETTLE)
            if not same(self.look(ENABLE_SWITCH), off):
                raise Failure("a click on the enable switch changed it while Ardour bypasses the plug-in")
            if not same(self.look(UNDO_AND_REDO), history):
                raise Failure("the click during Ardour's bypass left an undo step")
        self.click_host_bypass()
        wait_for("the enable switch to show the end of Ardour's bypass", lambda: same(self.look(ENABLE_SWITCH), on))


def check_host_follows_gain(session, editor, top, session_path, presets, plugin_type):
    """Ardour's Master Gain equals the editor's after a typed value and after
    a drag; the editor's value is read from a preset saved right after."""
    def editor_gain(preset_name, other_than=None):
        path = editor.save_preset(preset_name, presets)

        def saved_gain():
            gain = attribute(path, "gain")
            # In a tuple, so that 0 dB counts as found.
            return (gain,) if gain is not None and gain != other_than else None

        return wait_for("the gain in " + path, saved_gain, timeout=5)[0]

    # Saved first, so that the title shows whether the edit marks it modified.
    session.save_in_host(session_path, top)
    if session.session_modified():
        raise Failure("Ardour's session shows modified right after saving")
    editor.double_click(GAIN_KNOB)
    session.type_and_return("-20")
    wait_for("Ardour to show its session modified by the typed gain", session.session_modified, timeout=5)
    print("the typed gain marks Ardour's session modified")
    typed = editor_gain("typed gain")
    if typed != -20.0:
        raise Failure("the typed gain is %g dB in the editor, not -20" % typed)
    check_host_gain(session, top, session_path, plugin_type, "typed", typed)

    editor.drag_up(GAIN_KNOB, GAIN_DRAG)
    dragged = editor_gain("dragged gain", other_than=typed)
    check_host_gain(session, top, session_path, plugin_type, "dragged", dragged)


def check_host_gain(session, top, session_path, plugin_type, what, decibels):
    session.save_in_host(session_path, top)
    held = session.host_value(session_path, "Master Gain")
    if held is None and plugin_type == "LV2":
        print("Ardour keeps no value of its own for the LV2's Master Gain, an LV2 property")
        return
    expected = host_scale_gain(decibels)
    if held is None or abs(held - expected) > 1e-4:
        raise Failure("after the %s gain of %g dB Ardour holds Master Gain %s, not %.6f"
                      % (what, decibels, held, expected))
    print("Ardour's Master Gain follows the %s gain of %g dB" % (what, decibels))


# A preset name and a description typed into the editor: no parameters of
# Ardour's, but saved with the session.
RENAMED_PRESET = "lostname"
KEPT_DESCRIPTION = "kept description"


def check_texts_mark_session_modified(session, editor, top, session_path, presets):
    """A preset renamed in the editor, and a description typed into it, mark
    Ardour's session modified, so Ctrl+Q asks before it quits instead of
    losing them. Saved, quit and opened again, the session shows unmodified
    (Ardour's own restore is no change) and holds both. Returns the new
    plug-in window and its driver."""
    ardour = [process for process in session.processes if process.args[0] == "ardour"][-1]

    session.save_in_host(session_path, top)
    if session.session_modified():
        raise Failure("Ardour's session shows modified right after saving")
    editor.open_for_typing(PRESET_NAME, 2)
    session.type_and_return(RENAMED_PRESET)
    wait_for("Ardour to show its session modified by the renamed preset", session.session_modified, timeout=10)
    print("the renamed preset marks Ardour's session modified")

    session.activate(session.main_window())
    session.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"])

    def question():
        if ardour.poll() is not None:
            raise Failure("Ctrl+Q quit Ardour without asking, losing the renamed preset")
        return session.find_window("^Unsaved Session$")

    wait_for("Ardour to ask before quitting", question)
    # Escape answers "Don't quit".
    session.run(["xdotool", "key", "Escape"])
    wait_for("Ardour's question to close", lambda: session.find_window("^Unsaved Session$") is None)
    if ardour.poll() is not None:
        raise Failure("Ardour quit although told not to")
    print("Ctrl+Q asks before quitting")

    session.save_in_host(session_path, top)
    editor.open_for_typing(DESCRIPTION_BUTTON)
    session.run(["xdotool", "type", "--delay", "40", "--", KEPT_DESCRIPTION])
    session.click(*editor.at(CLEAR_SPOT))
    wait_for("Ardour to show its session modified by the typed description", session.session_modified, timeout=10)
    print("the typed description marks Ardour's session modified")

    session.save_in_host(session_path, top)
    session.activate(session.main_window())
    session.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"])

    def quit_without_question():
        if session.find_window("^Unsaved Session$") is not None:
            raise Failure("Ardour asks about saving a session it has just saved")
        return ardour.poll() is not None

    wait_for("Ardour to quit a saved session", quit_without_question)
    top = session.start_ardour(session_path)
    editor = ArdourEditorDriver(session, top)
    time.sleep(SETTLE)
    if session.session_modified():
        raise Failure("the session shows modified as soon as it is opened again")
    # Proposed by the save sheet: the preset's own name.
    saved = editor.save_preset(RENAMED_PRESET, presets, typed=False)
    if KEPT_DESCRIPTION not in (text_attribute(saved, "presetdesc") or ""):
        raise Failure("the typed description did not come back with the session")
    print("the session opened again shows unmodified, with the renamed preset and its description")
    return top, editor


def main():
    bundle_folder, plugin_id = os.path.abspath(sys.argv[1]), sys.argv[2]
    plugin_type = sys.argv[3] if len(sys.argv) > 3 else "LV2"
    for tool in ("Xvfb", "openbox", "jackd", "jack_lsp", "ardour", "ardour7-lua", "xdotool",
                 "xwininfo", "xprop", "xwd"):
        if shutil.which(tool) is None:
            print("missing program: " + tool)
            return MISSING_PROGRAM
    if plugin_type == "VST3" and not os.access(VST3_SCANNER, os.X_OK):
        print("missing program: " + VST3_SCANNER)
        return MISSING_PROGRAM

    session = ArdourSession(bundle_folder, plugin_id, plugin_type)
    presets = os.path.join(session.home, ".config", "Havelund", "com.havelund.quorlin", "Presets")
    try:
        session.start_display()
        session.start_window_manager()
        session.start_audio()
        session.prepare_configuration()
        session_path = session.create_session()
        top = session.start_ardour(session_path)
        editor = ArdourEditorDriver(session, top)

        first = editor.save_preset("typed at once", presets)
        print("saved " + first)

        editor.check_enable_switch(shared_bypass=plugin_type == "VST3")
        print("the enable switch follows clicks, Ctrl+Z and Ardour's bypass")

        check_host_follows_gain(session, editor, top, session_path, presets, plugin_type)

        # Keys right after a field closes reach the editor, and Tab leaves
        # no unseen focus (as in jalv).
        keys_after_closing(session, editor, presets)

        # Texts that are no parameters must still reach Ardour's session.
        top, editor = check_texts_mark_session_modified(session, editor, top, session_path, presets)
        type_into_every_field(session, editor, presets)
        # The gui scale shrinks as well as grows.
        check_scale_takes_effect(session, editor, presets)
        return 0
    except (Failure, subprocess.SubprocessError) as error:
        print("FAILED: %s" % error)
        session.save_screen(os.path.join(os.getcwd(), "realhost-ardour-failure.xwd"))
        session.print_logs()
        return 1
    finally:
        session.stop()
        shutil.rmtree(session.home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
