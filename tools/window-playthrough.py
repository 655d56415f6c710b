#!/usr/bin/env python3
"""Plays the whole game in a window as a person does, with the mouse as the finger.

usage: tools/window-playthrough.py [--build DIR] [--display :N] [--out DIR] [--first LevelNN] [--last LevelNN]
                                  [--timeline FILE] [--root DIR]

Run from anywhere after building the player and the game tests:

    cmake --build build --target orvex-player orvex-tests
    tools/window-playthrough.py --display :12 --out /tmp/playthrough

Starts Xvfb (1280x800x24) and openbox on the display unless an X server answers there already (then both are
left alone), and the player that tools/play.sh runs (<build>/Classes/orvex-player on <build>/Game/Data) in a window
on a fresh --root. From the title it goes to the level select, pages to the first level's slot and taps it
(Level01 by default; the second slot opens the "How to play" screen first, whose Play button starts Level02) and
plays each level by its stored solution (Data/Game/Solutions), once its bar shows: each throw is a press on the
launcher that rests a tenth of a second, a drag over several mouse moves at a person's pace (about a third of a
second in all) and a release; each tap a short click. After a finish it waits for the results screen and takes its
Next button to the next level, up to Level26, whose Next leads back to the level select. At the end
it closes the window as a person does (the window manager's close), reads the stars and scores the game stored
from <root>/Library/Preferences/player.prefs, and prints per level whether it finished, its stars and score, the
time from the level's load to its finish, and the load average seen during the run.

Timing: the game's own frames pace it, as the machine allows. Game time runs with the clock, and 4 times as fast
while the mouse button is down (the bar's fast forward), so the driver counts game time since a level's load as
the wall time since the load (the player's log line of the load) plus three times the time the button was down.
Each release and tap is timed to the game time of the solution's replay on the bench, which the game tests write
(LevelSolutionTimeline; the driver runs <build>/Tests/Game/TestGame for it unless --timeline names such a file),
together with the screen point of each press, move and tap as the bench saw it. The press comes early enough for
the drag to end on time, but never while the body of the throw before may still fly: a press on the launcher
then pops it. The timeline gives since when the launcher was idle before each press, and the driver looks as a
person does: it presses only once no body's colour has shown away from the launcher for half a second (a body
that has left the view is gone a moment later), and taps the launcher to pop a body on a pad only once the body
stands still. A drag that then has too little time left is made quicker, and released late if it must.

A slot opens once the level before it has a record (the first two always): for a --first after Level02 the driver
stores a record of the level before it in the fresh root's preferences before the player starts, as a finish of that
level would, with the store's save version (the game wipes a store of another version at its start). With --root
it stores nothing, and a slot still locked there ends the run with a line that says so.

Screenshots (PNG, the window only) go to --out: the title, the level select, the "How to play" screen when the run
starts with Level02, each level shortly after its load and on its results screen, and the level select pages at the
end of a run that ends with Level26; player.log is the player's output. Needs
xdotool, xwininfo, ImageMagick's import, libX11 and libXtst (the mouse), and Xvfb and openbox to start a display.
"""
import argparse
import ctypes
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCREEN_W, SCREEN_H = 480.0, 320.0  # the game's screen in points, as the bench plays it
FAST_SCALE = 4.0  # the bar's fast forward while a finger is down
VIEW_HALF_HEIGHT = 5.773503  # world units from the level camera's centre to the view's top on the play plane
# Window fractions of the menu buttons (the 3:2 window at any size).
TITLE_LEVELS = (0.5, 0.544)
SLOT_COLUMNS = (0.166, 0.332, 0.499, 0.666, 0.832)
SLOT_ROWS = (0.364, 0.625)
RESULTS_NEXT = (0.305, 0.830)
PAGE_NEXT = (0.938, 0.5)
INTRO_PLAY = (0.673, 0.860)  # the "How to play" screen's Play button, which starts Level02
SLOTS_PER_PAGE = 10
LAST_LEVEL_INDEX = 25  # Level26
BAR_PAUSE = (0.025, 0.031)  # on the bar's pause button, left of its bars
BAR_BOTTOM = 0.14  # the bar's lower edge, a fraction of the window's height
# The bodies' colours: positive and negative.
BODY_COLOURS = ((255, 115, 89), (89, 166, 255))
# A hand's drag: moves this far apart, real seconds; the whole drag from the press to the release, the shortest
# one, and how long the finger rests where it pressed before it moves (within the drag).
MOVE_GAP = 0.035
DRAG_SECONDS = 0.35
SHORTEST_DRAG = 0.15
PRESS_HOLD = 0.1
TAP_SECONDS = 0.06
# A frame as the window paces it, about: an event shows in the frame after it, half a frame later on average, so
# releases and taps are made that much before their game time.
FRAME_GUESS = 1.0 / 30.0
# Real seconds no body may have shown before a press that follows another throw.
GONE_FOR = 0.5
# Game seconds a press keeps after the body of the throw before is gone.
AFTER_BODY_GONE = 0.3
# Real seconds a level may take after its last action before it counts as not finished.
FINISH_WAIT = 30.0
LOAD_LINE = "Unused Serialized files"
FINISH_LINE = "Game Center: score reported"
# What the game keeps in its preferences: a level's best stars under "<level>_stars", whose presence opens the next
# level's slot, and the store's save version, without which the game wipes the store as it starts.
BEST_STARS_SUFFIX = "_stars"
SAVE_VERSION = ("SaveVersion", 5)


def run(*args, **kwargs):
    return subprocess.run(list(map(str, args)), capture_output=True, text=True, **kwargs)


class Pointer:
    """The mouse through the X server's test extension: one event a call, sent at once (no process per event)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("cannot open the display " + display)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        self.x11.XFlush(self.display)


class Window:
    def __init__(self, display, wid, out, pointer):
        self.pointer = pointer
        self.env = dict(os.environ, DISPLAY=display)
        self.wid = wid
        self.out = out
        g = {}
        for line in run("xwininfo", "-id", wid, env=self.env).stdout.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                g[key.strip()] = value.strip()
        self.x, self.y, self.w, self.h = (int(g[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                              "Width", "Height"))

    def xdo(self, *args):
        run("xdotool", *args, env=self.env)

    def screen_point(self, point):
        """A point of the game's screen (points from the bottom left) in window pixels."""
        return point[0] * self.w / SCREEN_W, (SCREEN_H - point[1]) * self.h / SCREEN_H

    def fraction_point(self, fraction):
        return round(fraction[0] * self.w), round(fraction[1] * self.h)

    def move(self, pixel):
        """To the window pixel nearest the point: a mouse, like a finger on the glass, lands on whole pixels."""
        self.pointer.move(self.x + round(pixel[0]), self.y + round(pixel[1]))

    def down(self):
        self.pointer.button(True)

    def up(self):
        self.pointer.button(False)

    def click(self, pixel):
        self.move(pixel)
        time.sleep(0.05)
        self.down()
        time.sleep(TAP_SECONDS)
        self.up()

    def pixel(self, fraction):
        """The colour (r, g, b, 0 to 255) at a window fraction, as the screen shows it now."""
        x, y = self.fraction_point(fraction)
        text = run("import", "-window", "root", "-crop", "1x1+%d+%d" % (self.x + x, self.y + y), "-depth", "8",
                   "txt:-", env=self.env).stdout
        for line in text.splitlines():
            if line.startswith("0,0:"):
                return tuple(int(v) for v in line.split("(")[1].split(")")[0].split(",")[:3])
        return (0, 0, 0)

    def body_pixels(self, exclude=None):
        """Where a body's colour shows below the bar, on a grid of every fourth pixel; none within 50 pixels
        of exclude (the launcher, which shows the selected body on itself)."""
        w, h = self.w // 4, self.h // 4
        shot = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (self.w, self.h, self.x, self.y),
                               "+repage", "miff:-"], capture_output=True, env=self.env).stdout
        data = subprocess.run(["convert", "miff:-", "-sample", "%dx%d!" % (w, h), "-depth", "8", "rgb:-"],
                              input=shot, capture_output=True).stdout
        found = set()
        if len(data) != w * h * 3:
            return found
        for y in range(int(h * BAR_BOTTOM), h):
            for x in range(w):
                at = (y * w + x) * 3
                r, g, b = data[at], data[at + 1], data[at + 2]
                if not any(abs(r - c[0]) <= 12 and abs(g - c[1]) <= 12 and abs(b - c[2]) <= 12 for c in BODY_COLOURS):
                    continue
                if exclude and abs(x * 4 - exclude[0]) <= 50 and abs(y * 4 - exclude[1]) <= 50:
                    continue
                found.add((x, y))
        return found

    def wait_for_bodies(self, settled, exclude=None, seconds=5.0):
        """Until no body has shown away from the launcher for GONE_FOR (settled false: a body that has just left
        the view is gone a moment later), or every body shown stands still (settled: two looks a fifth of a
        second apart alike), as a person watches; false after seconds."""
        end = time.monotonic() + seconds
        before = self.body_pixels(exclude)
        clear_since = None if before else time.monotonic()
        while time.monotonic() < end:
            if not settled and clear_since is not None and time.monotonic() - clear_since >= GONE_FOR:
                return True
            time.sleep(0.1 if not settled else 0.2)
            now = self.body_pixels(exclude)
            if settled and now == before:
                return True
            if now:
                clear_since = None
            elif clear_since is None:
                clear_since = time.monotonic()
            before = now
        return False

    def find_launcher(self, near, radius=320):
        """The centre (window pixels) of the selected body's colour on the launcher: the blob of it nearest to
        near (where the bench saw the launcher), once it stands still (the camera may still glide after a
        throw); None when no such colour shows within radius."""
        last = None
        for _ in range(25):
            points = [(x * 4, y * 4) for x, y in self.body_pixels()
                      if math.hypot(x * 4 - near[0], y * 4 - near[1]) <= radius]
            if not points:
                return None
            first = min(points, key=lambda p: math.hypot(p[0] - near[0], p[1] - near[1]))
            blob = [p for p in points if math.hypot(p[0] - first[0], p[1] - first[1]) <= 30]
            centre = (sum(p[0] for p in blob) / len(blob), sum(p[1] for p in blob) / len(blob))
            if last and math.hypot(centre[0] - last[0], centre[1] - last[1]) <= 2.0:
                return round(centre[0]), round(centre[1])
            last = centre
            time.sleep(0.2)
        return round(last[0]), round(last[1])

    def shows_bar(self):
        """Whether the level's bar is in place: its pause button's blue at the top left."""
        r, g, b = self.pixel(BAR_PAUSE)
        return b > 150 and b > r + 60

    def shot(self, name):
        run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (self.w, self.h, self.x, self.y), "+repage",
            os.path.join(self.out, name + ".png"), env=self.env)


class Log:
    """The player's output, read as it grows."""

    def __init__(self, path):
        self.file = open(path, "r", errors="replace")
        self.pending = ""
        self.loaded = None  # when the last load line was seen

    def lines(self):
        self.pending += self.file.read()
        *whole, self.pending = self.pending.split("\n")
        return whole

    def wait_for(self, text, seconds, player):
        end = time.monotonic() + seconds
        while time.monotonic() < end and player.poll() is None:
            for line in self.lines():
                if text in line:
                    return time.monotonic()
            time.sleep(0.005)
        return None


class LevelClock:
    """Game time since a level's load: the wall time since, plus the extra time the fast forward gave."""

    def __init__(self, loaded):
        self.loaded = loaded
        self.down_since = None
        self.down_total = 0.0

    def now(self):
        wall = time.monotonic()
        down = self.down_total + (wall - self.down_since if self.down_since is not None else 0.0)
        return wall - self.loaded + (FAST_SCALE - 1.0) * down

    def press(self):
        self.down_since = time.monotonic()

    def lift(self):
        self.down_total += time.monotonic() - self.down_since
        self.down_since = None

    def sleep_until(self, game_time):
        """Sleeps until the game time, counting the button's state as it is now."""
        scale = FAST_SCALE if self.down_since is not None else 1.0
        while True:
            left = (game_time - self.now()) / scale
            if left <= 0.0:
                return
            time.sleep(min(left, 0.002) if left < 0.01 else left - 0.005)


def play_level(window, log, player, level, clock, shots):
    """Plays the level's actions on the window; returns the throws' release lateness (game seconds) and taps'."""
    # The solutions wait for the bar first: the level's shared scenes load in the background, and until then
    # the launcher cannot be used. A loaded machine can take seconds over it.
    end = time.monotonic() + 30.0
    while not window.shows_bar() and time.monotonic() < end:
        time.sleep(0.05)
    window.shot(level["level"] + "-start")
    actions = [a for a in level["actions"] if "wait" not in a]
    timings = []
    notes = []
    late = 0.0  # how late the last release came: the body in flight goes that much later too
    index = 0
    while index < len(actions):
        action = actions[index]
        if "tap" in action:
            pixel = window.screen_point(action["screen"])
            window.move(pixel)
            clock.sleep_until(action["time"] - FRAME_GUESS / 2.0)
            if action["tap"] == "Launcher":
                if not window.wait_for_bodies(settled=True):
                    notes.append("the body did not come to rest before the launcher's tap")
                found = window.find_launcher(pixel)
                if found:
                    pixel = found
                    window.move(pixel)
            window.down()
            clock.press()
            timings.append(("tap " + action["tap"], clock.now() - action["time"]))
            time.sleep(TAP_SECONDS)
            window.up()
            clock.lift()
            index += 1
            continue
        # A throw: the press, its moves and the lift, as world points from the press.
        worlds = [action["world"]]
        index += 1
        while index < len(actions) and "move" in actions[index]:
            worlds.append(actions[index]["world"])
            index += 1
        release = actions[index]["time"]
        index += 1
        earliest = max(clock.now(), action["idleSince"] + late + AFTER_BODY_GONE if action["idleSince"] > 0 else 0.0)
        drag = DRAG_SECONDS
        if release - FAST_SCALE * drag < earliest:
            drag = max(SHORTEST_DRAG, (release - earliest) / FAST_SCALE)
        start = window.screen_point(action["press"])
        window.move(start)
        press_at = max(earliest, release - FAST_SCALE * drag)
        if action["idleSince"] > 0:
            # A body still in flight would be popped by the press: watch until it has been gone a moment
            # (away from the launcher, wherever it shows now).
            clock.sleep_until(press_at - GONE_FOR)
            if not window.wait_for_bodies(settled=False, exclude=window.find_launcher(start) or start):
                notes.append("a body still showed before a press")
            if clock.now() > press_at + 0.1:
                notes.append("waited %.1f s more for a body in flight" % (clock.now() - press_at))
                press_at = clock.now()
                drag = max(SHORTEST_DRAG, min(DRAG_SECONDS, (release - press_at) / FAST_SCALE))
        # Pressed where the launcher shows (a level whose camera follows may show it elsewhere than the bench
        # did), and dragged by the solution's world offsets at the window's scale.
        found = window.find_launcher(start)
        if found is None:
            notes.append("the launcher was not found on the screen")
        elif math.hypot(found[0] - start[0], found[1] - start[1]) > 6:
            notes.append("the launcher showed %d pixels from where the bench saw it" %
                         math.hypot(found[0] - start[0], found[1] - start[1]))
            start = found
        window.move(start)
        scale = window.h / (2.0 * VIEW_HALF_HEIGHT)
        path = [(start[0] + (w[0] - worlds[0][0]) * scale, start[1] - (w[1] - worlds[0][1]) * scale) for w in worlds]
        clock.sleep_until(press_at)
        window.down()
        clock.press()
        # The finger rests a moment before it moves: a move before the game's next frame would show the touch
        # beginning where the move went, off the launcher.
        time.sleep(PRESS_HOLD)
        pressed = time.monotonic()
        drag -= PRESS_HOLD
        moves = max(1, int(drag / MOVE_GAP))
        for move in range(1, moves + 1):
            t = move / moves
            eased = t * t * (3.0 - 2.0 * t)
            legs = len(path) - 1
            leg = min(int(eased * legs), legs - 1)
            within = eased * legs - leg
            point = [path[leg][k] + (path[leg + 1][k] - path[leg][k]) * within for k in (0, 1)]
            window.move(point)
            wait = pressed + drag * move / moves - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        clock.sleep_until(release - FAST_SCALE * FRAME_GUESS / 2.0)
        window.up()
        late = clock.now() - release
        clock.lift()
        timings.append(("release", late))
        for shot in range(shots):
            window.shot("%s-release-%d-%d" % (level["level"], len(timings), shot))
    return timings + [(note, None) for note in notes]


def read_prefs(path):
    """The ints and texts of a player.prefs store by key."""
    values = {}
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"OPRF":
        return values
    count = struct.unpack_from("<I", data, 8)[0]
    at = 12
    for _ in range(count):
        kind = data[at]
        length = struct.unpack_from("<I", data, at + 1)[0]
        key = data[at + 5:at + 5 + length].decode("utf-8", "replace")
        at += 5 + length
        if kind == 1:
            values[key] = struct.unpack_from("<i", data, at)[0]
            at += 4
        elif kind == 2:
            values[key] = struct.unpack_from("<f", data, at)[0]
            at += 4
        else:
            size = struct.unpack_from("<I", data, at)[0]
            values[key] = data[at + 4:at + 4 + size].decode("utf-8", "replace")
            at += 4 + size
    return values


def write_prefs(path, ints):
    """A player.prefs store holding the ints by key: "OPRF", the format version 1, the entry count, per entry the
    type (1 for an int), the key's length and bytes and the value, then the CRC-32 of every byte before it."""
    data = bytearray(b"OPRF" + struct.pack("<II", 1, len(ints)))
    for key, value in sorted(ints.items()):
        name = key.encode("utf-8")
        data += struct.pack("<BI", 1, len(name)) + name + struct.pack("<i", value)
    data += struct.pack("<I", zlib.crc32(data))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def level_name(index):
    """The scene of the level table's entry: 0 is Level01."""
    return "Level%02d" % (index + 1)


def open_first_level(window, log, player, index):
    """From the level select: pages to the entry's slot and taps it, and on the "How to play" screen that the
    second slot opens, its Play button. The time of the level's load line, or None with what went wrong."""
    for _ in range(index // SLOTS_PER_PAGE):
        window.click(window.fraction_point(PAGE_NEXT))
        time.sleep(1.0)
    slot = index % SLOTS_PER_PAGE
    log.lines()
    window.click(window.fraction_point((SLOT_COLUMNS[slot % 5], SLOT_ROWS[slot // 5])))
    loaded = log.wait_for(LOAD_LINE, 20.0, player)
    if loaded is None:
        return None, "its slot opened nothing (a locked slot opens once %s has a record)" % level_name(index - 1)
    if index != 1:
        return loaded, None
    time.sleep(2.0)  # the screen's heading grows in
    window.shot("how-to-play")
    for _ in range(4):
        window.click(window.fraction_point(INTRO_PLAY))
        loaded = log.wait_for(LOAD_LINE, 10.0, player)
        if loaded is not None:
            return loaded, None
    return None, "the Play button of the \"How to play\" screen started nothing"


def start_display(display, out):
    """Xvfb and openbox on the display unless an X server answers there; the processes started."""
    env = dict(os.environ, DISPLAY=display)
    if run("xdpyinfo", env=env).returncode == 0:
        return []
    started = [subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=open(os.path.join(out, "xvfb.log"), "w"))]
    for _ in range(50):
        time.sleep(0.1)
        if run("xdpyinfo", env=env).returncode == 0:
            break
    started.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(1.0)
    return started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ":12"))
    parser.add_argument("--out", default=None)
    parser.add_argument("--first", default="Level01")
    parser.add_argument("--last", default="Level26")
    parser.add_argument("--timeline", default=None)
    parser.add_argument("--shots", type=int, default=0, help="screenshots to take after each release")
    parser.add_argument("--root", default=None, help="an existing root to go on from (default: a fresh one)")
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="window-playthrough-")
    os.makedirs(out, exist_ok=True)

    timeline_path = args.timeline
    if timeline_path is None:
        timeline_path = os.path.join(out, "timeline.json")
        written = run(os.path.join(args.build, "Tests/Game/TestGame"), "--gtest_also_run_disabled_tests",
                      "--gtest_filter=LevelSolutionTimeline.*", cwd=os.path.join(ROOT, "Tests/Game"),
                      env=dict(os.environ, ORVEX_TIMELINE_OUT=timeline_path))
        if written.returncode != 0:
            sys.exit("the timeline was not written:\n" + written.stdout[-3000:])
    levels = [lv for lv in json.load(open(timeline_path)) if args.first <= lv["level"] <= args.last]

    if not levels:
        sys.exit("no level from %s to %s in the timeline" % (args.first, args.last))
    first = int(levels[0]["level"][5:]) - 1
    root = args.root
    if root is None:
        root = tempfile.mkdtemp(prefix="root-", dir=out)
        if first >= 2:
            write_prefs(os.path.join(root, "Library/Preferences/player.prefs"),
                        {SAVE_VERSION[0]: SAVE_VERSION[1], level_name(first - 1) + BEST_STARS_SUFFIX: 1})
    started = start_display(args.display, out)
    env = dict(os.environ, DISPLAY=args.display)
    log_path = os.path.join(out, "player.log")
    player = subprocess.Popen([os.path.join(args.build, "Classes/orvex-player"), "--data",
                               os.path.join(args.build, "Game/Data"), "--root", root], env=env,
                              stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
    log = Log(log_path)
    loads = []
    results = []
    try:
        wid = None
        for _ in range(100):
            time.sleep(0.2)
            found = run("xdotool", "search", "--pid", player.pid, env=env).stdout.split()
            if found:
                wid = found[-1]
                break
        if wid is None:
            sys.exit("the player shows no window")
        pointer = Pointer(args.display)
        # The window opens portrait and turns to the game's landscape once the data is read.
        for _ in range(100):
            window = Window(args.display, wid, out, pointer)
            if window.w > window.h:
                break
            time.sleep(0.2)
        time.sleep(3.0)  # the title comes up
        window = Window(args.display, wid, out, pointer)
        print("window %dx%d at %d,%d" % (window.w, window.h, window.x, window.y))
        window.shot("title")
        window.click(window.fraction_point(TITLE_LEVELS))
        time.sleep(2.0)
        window.shot("level-select")
        log.loaded, failure = open_first_level(window, log, player, first)
        for level in levels:
            name = level["level"]
            loaded = log.loaded
            log.loaded = None
            if loaded is None:
                print("%s: did not load%s" % (name, ": " + failure if failure and level is levels[0] else ""))
                results.append((name, False, None, []))
                break
            clock = LevelClock(loaded)
            loads.append(os.getloadavg()[0])
            timings = play_level(window, log, player, level, clock, args.shots)
            last = clock.now()
            time.sleep(0.3)
            window.shot(name + "-flight")
            finished = log.wait_for(FINISH_LINE, FINISH_WAIT, player)
            seconds = finished - loaded if finished else None
            print("%s: %s%s; %s" % (name, "finished after %.1f s" % seconds if finished else "NOT finished",
                                    "" if finished else " (%.1f s of game time after its last action)" %
                                    (clock.now() - last),
                                    ", ".join("%s %+.3f s" % t if t[1] is not None else t[0] for t in timings)), flush=True)
            results.append((name, bool(finished), seconds, timings))
            time.sleep(5.0)  # the results screen counts up, then shows its buttons
            window.shot(name + "-results" if finished else name + "-not-finished")
            loads.append(os.getloadavg()[0])
            if not finished:
                break
            # The buttons come once the results have counted up: Next again until the next scene loads.
            log.lines()
            for _ in range(8):
                window.click(window.fraction_point(RESULTS_NEXT))
                log.loaded = log.wait_for(LOAD_LINE, 2.5, player)
                if log.loaded is not None:
                    break
        else:
            # Only the last level's Next leads back to the level select; another's starts the next level.
            time.sleep(2.0)
            for page in range(3 if levels[-1]["level"] == level_name(LAST_LEVEL_INDEX) else 0):
                window.shot("level-select-page-%d" % (page + 1))
                window.click(window.fraction_point(PAGE_NEXT))
                time.sleep(1.0)
        window.xdo("windowactivate", "--sync", wid, "key", "alt+F4")
        player.wait(timeout=30)
    finally:
        if player.poll() is None:
            player.terminate()
            player.wait(timeout=20)
        for process in reversed(started):
            process.terminate()
            process.wait(timeout=10)

    prefs_path = os.path.join(root, "Library/Preferences/player.prefs")
    prefs = read_prefs(prefs_path) if os.path.exists(prefs_path) else {}
    print("\nlevel    finished  stars  score   load to finish")
    for name, finished, seconds, _ in results:
        print("%-8s %-9s %-6s %-7s %s" % (name, "yes" if finished else "no", prefs.get(name + "_stars", "-"),
                                          prefs.get(name + "_score", "-"),
                                          "%.1f s" % seconds if seconds else "-"))
    print("continue level %s; load average %.1f to %.1f (mean %.1f) over %d samples" %
          (prefs.get("ContinueLevel", "-"), min(loads or [0]), max(loads or [0]), sum(loads) / max(1, len(loads)),
           len(loads)))
    print("screenshots and player.log in", out)
    return 0 if results and all(r[1] for r in results) and len(results) == len(levels) else 1


if __name__ == "__main__":
    sys.exit(main())
