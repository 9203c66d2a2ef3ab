#!/usr/bin/env python3
"""The first run of a new user, end to end: the real build/bin/velmora on the
X server of xvfb-run, the stand-in sync server with the sample edition on
loopback, real X input through xdotool. After every step the screen is saved
as <build>/e2e/NN-<step>.png.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 tests/e2e/walk.py \
        --root . --build build --plugins build/e2e-plugins

Where to click comes from the widget report of the widgetreport plugin, which
only this walk loads into the program. The walk waits for states, never for
fixed times, within an overall limit.
"""
import argparse
import csv
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

DEMO_EMAIL = "demo@velmora.test"
DEMO_PASSWORD = "demo-velmora-24"
LIMIT_SECONDS = 420
BOOK = "Everyday English"


class WalkFailed(Exception):
    pass


def log(text):
    print("walk: " + text, flush=True)


class Clock:
    def __init__(self, limit):
        self.deadline = time.monotonic() + limit


def end_process(proc):
    """Asks a child to end (SIGTERM) and kills it when it has not within 10 s."""
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wait_for(clock, what, probe, timeout=30.0, interval=0.1):
    """Polls probe() until it returns a true value; fails naming what."""
    end = min(time.monotonic() + timeout, clock.deadline)
    last = None
    while True:
        try:
            last = probe()
        except (OSError, ValueError, KeyError):
            last = None
        if last:
            return last
        if time.monotonic() >= end:
            raise WalkFailed("timed out waiting for " + what)
        time.sleep(interval)


class World:
    """A private HOME, XDG folders, TMPDIR and program folder."""

    def __init__(self, build, root):
        self.build = os.path.abspath(build)
        self.root = os.path.abspath(root)
        self.base = tempfile.mkdtemp(prefix="velmora-e2e.")
        self.home = os.path.join(self.base, "home")
        self.bin = os.path.join(self.base, "bin")
        self.tmp = os.path.join(self.base, "tmp")
        self.report_dir = os.path.join(self.base, "report")
        self.server_dir = os.path.join(self.base, "server")
        for d in (self.home, self.bin, self.tmp, self.report_dir, self.server_dir,
                  os.path.join(self.home, ".config"), os.path.join(self.home, ".local/share"),
                  os.path.join(self.home, ".cache"), os.path.join(self.base, "runtime")):
            os.makedirs(d, exist_ok=True)
        os.chmod(os.path.join(self.base, "runtime"), 0o700)
        self.copy_program()
        self.shots = os.path.join(self.build, "e2e")
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)

    def copy_program(self):
        src = os.path.join(self.build, "bin")
        for name in ("velmora", "velmora-sync-server"):
            p = os.path.join(src, name)
            if os.path.exists(p):
                shutil.copy2(p, os.path.join(self.bin, name))
        for name in ("createdb.sql", "servers.txt"):
            shutil.copy2(os.path.join(src, name), os.path.join(self.bin, name))
        for name in ("lang", "skin"):
            if os.path.isdir(os.path.join(src, name)):
                shutil.copytree(os.path.join(src, name), os.path.join(self.bin, name))
        # The bootstrap settings without an update service: the automatic
        # update check must not open its wizard in the middle of the walk.
        with open(os.path.join(src, "settings.txt"), encoding="utf-8") as f:
            lines = [l for l in f if not l.startswith("update_url=")]
        with open(os.path.join(self.bin, "settings.txt"), "w", encoding="utf-8") as f:
            f.writelines(lines)
        conf = os.path.join(self.home, ".config", "Ostrafen")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "velmora.conf"), "w", encoding="utf-8") as f:
            f.write("[Settings]\nupdate_enable=false\n")

    def env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.base, "runtime"),
            "TMPDIR": self.tmp,
            "TZ": "UTC",
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
        }
        if "DISPLAY" in os.environ:
            env["DISPLAY"] = os.environ["DISPLAY"]
        if "XAUTHORITY" in os.environ:
            env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        # Under the sanitizers the programs keep the run's settings and
        # suppressions.
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def user_databases(self):
        return sorted(n for n in os.listdir(self.bin)
                      if n.startswith("velmora_") and n.endswith("_local.vdb"))


class Server:
    """The stand-in sync server with the sample edition; its state survives
    a stop so that the last step can start it again on what it kept."""

    def __init__(self, world, clock):
        self.world = world
        self.clock = clock
        self.proc = None
        self.url = None
        self.state = os.path.join(world.server_dir, "state.db")
        self.log_path = os.path.join(world.server_dir, "requests.log")

    def start(self, port=0):
        out = os.path.join(self.world.server_dir, "out.txt")
        if os.path.exists(out):
            os.remove(out)
        self.proc = subprocess.Popen(
            [os.path.join(self.world.bin, "velmora-sync-server"), "--listen", "127.0.0.1:%d" % port,
             "--edition", os.path.join(self.world.root, "resources/editions/sample"),
             "--state", self.state, "--log", self.log_path, "--print-accounts"],
            stdout=open(out, "w"), stderr=open(os.path.join(self.world.server_dir, "err.txt"), "a"),
            env=self.world.env())

        def address():
            if self.proc.poll() is not None:
                raise WalkFailed("the stand-in server ended at start")
            with open(out, encoding="utf-8") as f:
                first = f.readline().strip()
            return first if first.startswith("http://") else None

        self.url = wait_for(self.clock, "the stand-in server's address", address, 20)
        log("stand-in server at " + self.url)
        return self.url

    def stop(self):
        if self.proc and self.proc.poll() is None:
            end_process(self.proc)
        self.proc = None

    def requests(self):
        """The request paths logged so far, in order."""
        if not os.path.exists(self.log_path):
            return []
        paths = []
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 3:
                    paths.append(parts[2].split("?")[0].strip("/"))
        return paths

    def mark(self):
        """A point in the request log; requests_since(mark) gives what came after."""
        return len(self.requests())

    def requests_since(self, mark):
        return self.requests()[mark:]


class App:
    """The running program, its widget report and real X input."""

    def __init__(self, world, clock, plugins):
        self.world = world
        self.clock = clock
        self.plugins = plugins
        self.proc = None
        self.step_no = 0
        self.out_path = os.path.join(world.base, "velmora.out")

    def start(self):
        env = self.world.env()
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_QPA_GENERIC_PLUGINS": "widgetreport",
            "QT_PLUGIN_PATH": self.plugins,
            "VELMORA_WIDGET_REPORT_DIR": self.world.report_dir,
        })
        self.proc = subprocess.Popen([os.path.join(self.world.bin, "velmora")], cwd=self.world.base,
                                     env=env, stdout=open(self.out_path, "a"),
                                     stderr=subprocess.STDOUT)
        wait_for(self.clock, "the program's first window", lambda: self.visible_window(), 30)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_ended(self, timeout):
        def ended():
            return self.proc.poll() is not None
        wait_for(self.clock, "the program to end", ended, timeout)
        code = self.proc.returncode
        self.proc = None
        return code

    def kill(self):
        if self.running():
            end_process(self.proc)
        self.proc = None

    # The widget report -------------------------------------------------

    def report(self):
        if not self.running():
            raise WalkFailed("the program ended unexpectedly (see %s)" % self.out_path)
        out = os.path.join(self.world.report_dir, "report.json")
        if os.path.exists(out):
            os.remove(out)
        with open(os.path.join(self.world.report_dir, "request"), "w") as f:
            f.write("report\n")

        def read():
            if not self.running():
                raise WalkFailed("the program ended unexpectedly (see %s)" % self.out_path)
            if not os.path.exists(out):
                return None
            with open(out, encoding="utf-8") as f:
                return json.load(f)

        return wait_for(self.clock, "a widget report", read, 10, 0.05)

    def widgets(self, name=None, cls=None, text=None, enabled=None):
        found = []
        for w in self.report()["widgets"]:
            if name is not None and w["name"] != name:
                continue
            if cls is not None and cls not in w["classes"]:
                continue
            if text is not None and w["text"] != text:
                continue
            if enabled is not None and w["enabled"] != enabled:
                continue
            if w["visibleW"] <= 0 or w["visibleH"] <= 0:
                continue
            found.append(w)
        return found

    def widget(self, name=None, **kw):
        found = self.widgets(name, **kw)
        return found[0] if found else None

    def visible_window(self):
        return any("QMainWindow" in w["classes"] for w in self.report()["widgets"])

    def wait_widget(self, what, timeout=30.0, **kw):
        return wait_for(self.clock, what, lambda: self.widget(**kw), timeout, 0.2)

    def wait_gone(self, what, timeout=30.0, **kw):
        return wait_for(self.clock, what, lambda: self.widget(**kw) is None, timeout, 0.2)

    # What was shown, hidden, enabled or disabled, in order ------------------

    def events(self):
        path = os.path.join(self.world.report_dir, "events.log")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8", errors="replace") as f:
            return [tuple(l.split()[1:3]) for l in f if len(l.split()) >= 3]

    def event_mark(self):
        return len(self.events())

    def events_since(self, mark):
        return self.events()[mark:]

    def wait_event(self, what, mark, event, timeout=30.0):
        return wait_for(self.clock, what, lambda: event in self.events_since(mark), timeout, 0.1)

    # Real input -----------------------------------------------------------

    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=self.world.env())

    def click(self, w):
        x = w["x"] + w["w"] // 2
        y = w["y"] + w["h"] // 2
        # --sync waits for the pointer to arrive; it would wait for ever when the
        # pointer is there already.
        if self.pointer() != (x, y):
            self.xdo("mousemove", "--sync", x, y)
        self.xdo("click", 1)

    def pointer(self):
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True,
                             capture_output=True, text=True, env=self.world.env()).stdout
        values = dict(l.split("=", 1) for l in out.split() if "=" in l)
        return int(values["X"]), int(values["Y"])

    def click_name(self, name, what=None, **kw):
        w = self.wait_widget(what or name, name=name, enabled=True, **kw)
        self.click(w)
        return w

    def type_text(self, text):
        self.xdo("type", "--delay", 15, text)

    def key(self, *keys):
        self.xdo("key", "--delay", 30, *keys)

    def shot(self, step):
        self.step_no += 1
        path = os.path.join(self.world.shots, "%02d-%s.png" % (self.step_no, step))
        subprocess.run(["import", "-window", "root", path], check=True, env=self.world.env())
        log("step %d %s: %s" % (self.step_no, step, path))
        return path


def check(condition, text):
    if not condition:
        raise WalkFailed(text)


def step_first_start(app):
    app.wait_widget("the login sheet", name="loginsheet")
    check(app.widget("title", text="Login") is not None, "the login sheet is not titled \"Login\"")
    check(app.widget("back") is None, "the login sheet shows a back button")
    servers = app.widget("servers")
    check(servers is not None and servers["enabled"], "the server list is not shown enabled")
    check(app.widget("checkCodeFrame") is None, "the check-code row shows on a first start")
    app.shot("first-start")


def in_order(seen, wanted):
    """True when wanted occur in seen in this order (other requests between)."""
    i = 0
    for path in seen:
        if i < len(wanted) and path == wanted[i]:
            i += 1
    return i == len(wanted)


def step_login(app, server):
    mark = server.mark()
    app.click_name("emailLineEdit")
    app.type_text(DEMO_EMAIL)
    app.click_name("passwordLineEdit")
    app.type_text(DEMO_PASSWORD)
    shown = app.event_mark()
    app.key("Return")
    app.shot("login-pressed")
    # The exchange on loopback is quick: what was up in between is read from
    # the program's show/hide record.
    app.wait_event("the form disabled while the login runs", shown, ("disabled", "login"))
    app.wait_event("the first-login box", shown, ("show", "firstLoginSucceed"))
    app.wait_event("the sync animation", shown, ("show", "syncLabel"))
    app.wait_event("the first-login box to close at the first sync's end", shown,
                   ("hide", "firstLoginSucceed"), 60)
    seen = server.requests_since(mark)
    check(in_order(seen, ["sync/login", "sync/userInfo", "sync/dynamicData", "sync/userInfo",
                          "sync/userExtendInfo"]), "requests of the first login: %s" % seen)


def sample_words(root):
    """meaning -> word of the sample vocabulary, to know the right answers."""
    words = {}
    with open(os.path.join(root, "resources/editions/sample/vocabulary.csv"), encoding="utf-8") as f:
        for row in csv.DictReader(f):
            words[row["meaning"].strip()] = row["word"].strip()
    return words


def named_widgets(app):
    """The visible widgets of one report by object name (the first of a name)."""
    by_name = {}
    for w in app.report()["widgets"]:
        if w["visibleW"] > 0 and w["name"]:
            by_name.setdefault(w["name"], w)
    return by_name


def study_run(app, words, wrong_words, max_answers=60):
    """Answers the study sheet's items through its own buttons until the
    finish dialog shows: "Forget" for the words in wrong_words the first time
    they come, "Known" otherwise. Returns the answers given, in order."""
    answers = []
    for _ in range(max_answers):
        def ready():
            state = named_widgets(app)
            if "learnFinishFrame" in state:
                return ("finished", state)
            q = state.get("q_normal")
            known = state.get("known")
            forget = state.get("forget")
            if q and known and known["enabled"] and forget and forget["text"] != "Next":
                return ("question", state)
            return None

        kind, state = wait_for(app.clock, "a question or the finish dialog", ready, 30, 0.1)
        if kind == "finished":
            return answers
        meaning = state["q_normal"]["text"]
        check(meaning in words, "the question %r is not a sample meaning" % meaning)
        word = words[meaning]
        right = not (word in wrong_words and word not in [a[0] for a in answers])
        before = (meaning, state.get("learnedCount", {}).get("text"))
        app.click(state["known" if right else "forget"])
        answers.append((word, right))

        def moved():
            now = named_widgets(app)
            if "learnFinishFrame" in now:
                return True
            nxt = now.get("forget")
            if nxt and nxt["text"] == "Next" and nxt["enabled"]:
                # A forgotten item waits on its answer until "Next".
                app.click(nxt)
                return False

            q = now.get("q_normal")
            return q is not None and (q["text"], now.get("learnedCount", {}).get("text")) != before

        wait_for(app.clock, "the study sheet to move on from %r" % word, moved, 15, 0.1)
    raise WalkFailed("the study did not end after %d answers" % max_answers)


# The time units as the program shows them in its language, Chinese, and
# its word for no value.
UNIT_HOURS, UNIT_MINUTES, UNIT_SECONDS = "小时", "分钟", "秒"
NONE = "无"


def format_study_time(seconds):
    """The statistics panel's "today" text of a number of seconds."""
    if seconds == 0:
        return NONE
    h, m = seconds // 3600, (seconds % 3600) // 60
    s = seconds - 3600 * h - 60 * m
    text = ""
    if seconds >= 3600:
        text = "%d" % h + UNIT_HOURS
    if 1 <= m <= 9:
        text += ("0%d" if seconds >= 3600 else "%d") % m + UNIT_MINUTES
    elif m >= 10:
        text += "%d" % m + UNIT_MINUTES
    if s >= 10:
        text += "%d" % s + UNIT_SECONDS
    elif s >= 1:
        text += ("0%d" if (h or m) else "%d") % s + UNIT_SECONDS
    elif not h and not m:
        text += "0" + UNIT_SECONDS
    return text


class UserData:
    """The user's database, read-only beside the running program."""

    def __init__(self, world):
        names = world.user_databases()
        check(len(names) == 1, "one user database expected, found %s" % names)
        self.path = os.path.join(world.bin, names[0])
        self.uid = names[0][len("velmora_"):-len("_local.vdb")]

    def query(self, sql, args=()):
        db = sqlite3.connect("file:%s?mode=ro" % self.path, uri=True, timeout=10)
        try:
            return db.execute(sql, args).fetchall()
        finally:
            db.close()

    def book(self, name):
        rows = self.query("SELECT _id, kbid, item_count FROM books WHERE name = ? AND del = 0", (name,))
        check(len(rows) == 1, "the book %r is not in the user's database" % name)
        return rows[0]

    def expected_home(self, book_name):
        book_id, kbid, items = self.book(book_name)
        learned = self.query("SELECT count(*) FROM mems WHERE uid = ? AND level > 0", (self.uid,))[0][0]
        # Finished and Known: levels 10 to 15 in the kbases without ranks of their own.
        finished = self.query("SELECT count(*) FROM mems WHERE uid = ? AND level >= 10",
                              (self.uid,))[0][0]
        in_kbase = self.query("SELECT count(*) FROM mems WHERE uid = ? AND kbid = ? AND level > 0",
                              (self.uid, kbid))[0][0]
        in_book = self.query("SELECT count(DISTINCT Mem.krid) FROM krecords AS K JOIN mems AS Mem "
                             "ON Mem.uid = ? AND Mem.krid = K.ref_id WHERE K.bkid = ? "
                             "AND (Mem.level > 0 OR Mem.level = -1)", (self.uid, book_id))[0][0]
        day = int(time.time()) // 86400 * 86400
        today = self.query("SELECT time FROM dailymemstats WHERE uid = ? AND ts0 = ?",
                           (self.uid, day))
        return {
            "lblearnedvalue": str(learned) if learned else NONE,
            "lbfinishvalue": str(finished) if finished else NONE,
            "lbtimevalue": format_study_time(today[0][0] if today else 0),
            "kbaseCount": in_kbase,
            "bookPercent": in_book * 100 // items if items else 0,
        }

    def mems(self):
        return dict(self.query("SELECT krid, level FROM mems WHERE uid = ?", (self.uid,)))

    def unsent(self):
        return self.query("SELECT count(*) FROM mems WHERE uid = ? AND sync = 0", (self.uid,))[0][0]

    def integrity(self):
        return self.query("PRAGMA integrity_check")[0][0]


def server_mems(server, uid):
    db = sqlite3.connect("file:%s?mode=ro" % server.state, uri=True, timeout=10)
    try:
        rows = db.execute("SELECT key, data FROM rows WHERE kind = 'mem' AND uid = ?", (uid,)).fetchall()
    finally:
        db.close()
    return {key: json.loads(data)["level"] for key, data in rows}


def progress_fill(app, bar):
    """How many pixels of the current-book bar's inner row are filled."""
    x, y, w = bar["x"] + 2, bar["y"] + 5, bar["w"] - 11
    out = subprocess.run(["import", "-window", "root", "-crop", "%dx1+%d+%d" % (w, x, y), "txt:-"],
                         check=True, capture_output=True, text=True, env=app.world.env()).stdout
    filled = 0
    for line in out.splitlines()[1:]:
        colour = line.split("#")[1][:6] if "#" in line else "FFFFFF"
        if colour.upper() == "FFFFFF":
            break
        filled += 1
    return filled, w


def check_home(app, user, book_name, what):
    expected = user.expected_home(book_name)

    def shown():
        state = named_widgets(app)
        for name in ("lblearnedvalue", "lbfinishvalue", "lbtimevalue"):
            if state.get(name, {}).get("text") != expected[name]:
                return None
        kbase = state.get("kbaseButton", {}).get("text", "")
        if not kbase.endswith("(%d)" % expected["kbaseCount"]):
            return None
        bar = state.get("currentBookProgress")
        if not bar:
            return None
        filled, width = progress_fill(app, bar)
        if filled != expected["bookPercent"] * width // 100:
            return None
        return state

    def seen():
        state = named_widgets(app)
        return {n: state.get(n, {}).get("text") for n in
                ("lblearnedvalue", "lbfinishvalue", "lbtimevalue", "kbaseButton")}

    try:
        return wait_for(app.clock, what, shown, 30, 0.3)
    except WalkFailed:
        raise WalkFailed("%s: expected %s, shown %s" % (what, expected, seen()))


def wait_sync_end(app, server, mark, wanted, what):
    """Waits for the requests of a sync and for its animation to stop."""
    wait_for(app.clock, what, lambda: in_order(server.requests_since(mark), wanted), 60, 0.2)
    app.wait_gone(what + " (the sync button's animation)", 30, name="syncLabel")


def step_after_study(app, server, user, mark, before):
    wait_sync_end(app, server, mark, ["sync/dynamicData", "sync/userExtendInfo"],
                  "the memory and user-extension syncs after the study")
    check_home(app, user, BOOK, "the home page's counts after the study")
    after = user.expected_home(BOOK)
    check(after["kbaseCount"] > before["kbaseCount"] and after["lblearnedvalue"] != before["lblearnedvalue"],
          "the counts did not change with the study: %s -> %s" % (before, after))
    client = user.mems()
    check(user.unsent() == 0, "rows left unsent after the sync")
    check(server_mems(server, user.uid) == client, "the server's rows differ from the client's")
    app.shot("home-after-study")


def button_with_text(app, text):
    for w in app.widgets(cls="QAbstractButton", enabled=True):
        if w["text"].replace("&", "") == text:
            return w
    return None


def answer_box(app, text_in_box, button):
    """Waits for a message box whose report holds text_in_box and presses
    one of its buttons by its text."""
    app.wait_widget("the box %r" % text_in_box, cls="UxMessageBox")
    wait_for(app.clock, "the box %r" % text_in_box,
             lambda: text_in_box in json.dumps(app.report(), ensure_ascii=False), 20, 0.2)
    b = wait_for(app.clock, "the button %r" % button, lambda: button_with_text(app, button), 10, 0.2)
    app.click(b)


def password_login(app, password):
    app.click_name("passwordLineEdit")
    app.key("ctrl+a", "BackSpace")
    app.type_text(password)
    app.key("Return")


def step_logout_offline(app, server, user, words, shown_counts):
    lbl = app.wait_widget("the logout link", name="lblogout")
    # The link is the word inside the brackets: its middle is the label's.
    app.click(lbl)
    app.wait_widget("the login sheet after logout", name="loginsheet")
    email = app.wait_widget("the e-mail field", name="emailLineEdit")
    check(email["text"] == DEMO_EMAIL, "the e-mail was not kept: %r" % email["text"])
    wait_for(app.clock, "the focus on the password", lambda: app.widget("passwordLineEdit")["focus"], 10, 0.2)
    app.shot("logged-out")

    server.stop()
    password_login(app, "wrong-pass-1")

    def told():
        text = json.dumps(app.report(), ensure_ascii=False)
        if "Wrong Password" in text:
            return True
        if "Can't login server, continue offline?" in text:
            # The offline road checks the password kept from the last login.
            yes = button_with_text(app, "Yes")
            if yes:
                app.click(yes)
        return False

    wait_for(app.clock, "\"Wrong Password\" offline", told, 20, 0.2)
    app.shot("offline-wrong-password")
    # The box that says so, if it is a box, is closed the way a person does.
    ok = button_with_text(app, "OK") or button_with_text(app, "Ok")
    if ok:
        app.click(ok)

    password_login(app, DEMO_PASSWORD)
    answer_box(app, "Can't login server, continue offline?", "Yes")
    app.wait_widget("the home page offline", name="currentBookWidget")
    check_home(app, user, BOOK, "the home page offline")
    state = named_widgets(app)
    for name, text in shown_counts.items():
        check(state.get(name, {}).get("text") == text, "offline %s shows %r, before %r" %
              (name, state.get(name, {}).get("text"), text))
    app.shot("home-offline")
    answers, _ = step_study(app, server, words, {"apple"}, "offline-study")
    log("offline answers: %s" % answers)
    wait_for(app.clock, "the offline warning after the study",
             lambda: "can't connect server" in json.dumps(app.report()), 30, 0.3)
    dismiss_offline_warning(app)
    check_home(app, user, BOOK, "the home page after the offline study")
    wait_for(app.clock, "rows kept for the next sync", lambda: user.unsent() > 0, 30, 0.3)
    app.shot("home-after-offline-study")


def dismiss_offline_warning(app):
    """The sync after an offline study says it cannot reach the server; a
    person answers that box. It must be the program's own box, in the
    window, not a bare system one."""
    if "can't connect server" not in json.dumps(app.report()):
        return
    box = app.widget(cls="UxMessageBox")
    check(box is not None and "can't connect server" in json.dumps(
        [w for w in app.report()["widgets"] if w["window"] == box["window"]]),
          "the offline warning is not the program's own box")
    app.click(wait_for(app.clock, "the OK of the offline warning",
                       lambda: button_with_text(app, "OK"), 10, 0.2))
    app.wait_gone("the offline warning", 10, cls="UxMessageBox")


def step_restart(app, server, user, port):
    pending = user.unsent()
    dismiss_offline_warning(app)
    close = app.wait_widget("the window's close button", name="closeBtn", enabled=True)
    app.click(close)
    # With rows pending the last sync may ask to wait; it cannot reach the
    # server, and the program ends when it fails.
    code = app.wait_ended(60)
    check(code == 0, "the program ended with status %s" % code)
    check(user.unsent() >= pending, "rows pending before the quit were lost or marked sent")
    check(user.integrity() == "ok", "integrity_check after the offline quit")

    mark = server.mark()
    server.start(port)
    app.start()
    app.wait_widget("the home page after the restart", name="currentBookWidget", timeout=60)
    check(app.widget("loginsheet") is None, "the restart asked for a login")
    wait_sync_end(app, server, mark, ["sync/login", "sync/dynamicData"], "the sync after the restart")
    wait_for(app.clock, "the offline rows uploaded", lambda: user.unsent() == 0, 60, 0.3)
    check_home(app, user, BOOK, "the home page after the restart")
    check(user.integrity() == "ok", "integrity_check after the restart")
    client = user.mems()
    check(server_mems(server, user.uid) == client, "the server's rows differ from the client's")
    app.shot("home-after-restart")


def step_study(app, server, words, wrong_words, label):
    app.click_name("learnButton")
    app.wait_widget("the study options", name="studyOptionSheetFrame")
    app.shot(label + "-options")
    start = app.wait_widget("Start Learn", text="Start Learn", enabled=True)
    app.click(start)
    app.wait_widget("the study sheet", name="questionFrame")
    app.shot(label + "-sheet")
    answers = study_run(app, words, wrong_words)
    app.shot(label + "-finished")
    mark = server.mark()
    # The finish dialog's "Finish Learn", not the sheet's flag of that name.
    app.click(app.wait_widget("the finish dialog's button", name="finishLearn", text="Finish Learn",
                              enabled=True))
    app.wait_widget("the home page after the study", name="currentBookWidget")
    return answers, mark


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--plugins", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the private world")
    args = ap.parse_args()
    for tool in ("xdotool", "import"):
        if shutil.which(tool) is None:
            log(tool + " is missing")
            return 1
    if "DISPLAY" not in os.environ:
        log("no X server: run under xvfb-run")
        return 1
    clock = Clock(LIMIT_SECONDS)
    world = World(args.build, args.root)
    server = Server(world, clock)
    app = App(world, clock, os.path.abspath(args.plugins))
    status = 1
    try:
        url = server.start()
        with open(os.path.join(world.bin, "servers_local.txt"), "w", encoding="utf-8") as f:
            f.write("[General]\nlocal=%s\n" % url)
        subprocess.run([os.path.join(world.root, "scripts/build-edition"), world.bin, "local", url,
                        os.path.join(world.root, "resources/editions/sample"),
                        os.path.join(world.base, "edition-build")],
                       check=True, env=world.env(), stdout=open(os.path.join(world.base, "edition.out"), "w"),
                       stderr=subprocess.STDOUT)
        app.start()
        step_first_start(app)
        step_login(app, server)
        app.wait_widget("the home page", name="home")
        app.shot("home")
        words = sample_words(world.root)
        user = UserData(world)
        before = user.expected_home(BOOK)
        answers, mark = step_study(app, server, words, {"house", "water"}, "study")
        log("answers: %s" % answers)
        step_after_study(app, server, user, mark, before)
        shown = {n: named_widgets(app).get(n, {}).get("text")
                 for n in ("lblearnedvalue", "lbfinishvalue", "kbaseButton")}
        step_logout_offline(app, server, user, words, shown)
        port = int(url.rstrip("/").rsplit(":", 1)[1])
        step_restart(app, server, user, port)
        status = 0
        log("the walk ended well")
    except (WalkFailed, subprocess.CalledProcessError, OSError) as e:
        log("FAILED: %s" % e)
        try:
            app.shot("failed")
        except Exception:
            pass
        if os.path.exists(app.out_path):
            with open(app.out_path, encoding="utf-8", errors="replace") as f:
                tail = f.readlines()[-30:]
            log("program output (last lines):\n" + "".join(tail))
    finally:
        app.kill()
        server.stop()
        if not args.keep:
            shutil.rmtree(world.base, ignore_errors=True)
        else:
            log("world kept in " + world.base)
    return status


if __name__ == "__main__":
    sys.exit(main())
