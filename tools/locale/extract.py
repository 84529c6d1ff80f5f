#!/usr/bin/env python3
"""The game's words for translators: writes content/locale/patrol.pot, the English of every
string a player reads, and checks the catalogues against it.

Where the words come from:
  - every "text" of the scene and UI files under content/ (labels, buttons, panels, tips);
  - the player-facing strings the code writes, listed below in CODE (what the code sets on a
    label, notices, the lock messages), and the templates of composed text in TEMPLATES, with a
    {0}, {1} ... where the game puts a number or a name;
  - the vehicles' names of content/vehicles.json, as the garage shows them (upper case).

  python3 tools/locale/extract.py           rewrite content/locale/patrol.pot
  python3 tools/locale/extract.py --check   exit 1 when the template is stale, or a catalogue
                                            lacks a string, keeps one the game no longer has,
                                            or has placeholders that differ from the English

Adding a language: copy patrol.pot to content/locale/<code>.po (fill in the header's
Language), translate every msgstr, add the language's row to src/platform/locale/Locale.cpp
(code, its name as its speakers write it, digit grouping), and run the check.
"""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content"
POT = CONTENT / "locale" / "patrol.pot"

# Strings the code puts on screen whole.
CODE = [
    ("src/menus/PurchaseConfirm.cpp", "BUY THIS VEHICLE?"),
    ("src/menus/ControlsPage.cpp", "PRESS A KEY"),
    ("src/menus/ControlsPage.cpp", "PRESS A BUTTON"),
    ("src/menus/ControlsPage.cpp", "NONE"),
    ("src/gameplay/GameplayHud.cpp", "R"),
    ("src/gameplay/CourseProgress.cpp", "FINISH"),
    ("src/menus/ControlsPage.cpp", "LEFT STICK"),
    ("src/menus/ControlsPage.cpp", "RIGHT STICK"),
    ("src/menus/ControlsPage.cpp", "LEFT TRIGGER"),
    ("src/menus/ControlsPage.cpp", "RIGHT TRIGGER"),
    ("src/gameplay/GameplayHud.cpp", "Hold \u2191 or W to drive, \u2190 \u2192 to steer, space brakes"),
    ("src/gameplay/GameplayHud.cpp", "Hold GAS to drive, the arrows steer, BRAKE slows you down"),
    ("src/gameplay/GameplayHud.cpp", "Right trigger drives, the left stick steers, left trigger brakes"),
    ("src/platform/vehicle/TouchDrivingControls.cpp", "GAS"),
    ("src/platform/vehicle/TouchDrivingControls.cpp", "BRAKE"),
    ("src/platform/vehicle/TouchDrivingControls.cpp", "BOOST"),
    ("src/platform/vehicle/TouchDrivingControls.cpp", "AUTO"),
    ("src/platform/vehicle/TouchDrivingControls.cpp", "AUTO ON"),
    ("src/ads/AllAdsFunctions_Rewarded.cpp", "No video right now. Please try again soon."),
    ("src/state/Facts.h", "Please finish all levels of first mode to unlock this mode."),
    ("src/state/Facts.h", "Please finish all levels of two modes to unlock this mode."),
    ("src/state/Facts.h", "Please finish all levels of three modes to unlock this mode."),
    ("src/state/Facts.h", "Please finish all levels of four modes to unlock this mode."),
    ("src/platform/store/SqliteStore.cpp", "the data folder cannot be used"),
    ("src/platform/store/SqliteStore.cpp", "the data folder is read-only"),
    ("src/platform/store/SqliteStore.cpp", "settings.db is read-only"),
    ("src/platform/store/SqliteStore.cpp", "the disk is full"),
    ("src/platform/store/SqliteStore.cpp", "settings.db is locked by another program"),
    ("src/platform/store/SqliteStore.cpp", "a file of the saved progress cannot be opened"),
    ("src/platform/store/SqliteStore.cpp", "settings.db cannot be written now"),
]

# Text the code composes: {N} stands for a number, a time or a name.
TEMPLATES = [
    ("src/menus/PurchaseConfirm.cpp", "BUY {0}?"),
    ("src/menus/ControlsPage.cpp", "GAMEPAD    {0}"),
    ("src/flow/Flow.cpp", "CANNOT LOAD\n\nA game file is damaged:\n{0}"),
    ("src/platform/store/StoreHost.cpp", "Progress is not being saved: {0}"),
    ("src/gameplay/LevelClock.cpp", "TIME {0}"),
    ("src/gameplay/LevelClock.cpp", "BEST {0}"),
    ("src/gameplay/GamePlayManager.cpp", "Level : {0}"),
    ("content/scenes/LevelSelection.json", "MODE {0}"),
    ("src/platform/vehicle/TestTrack.cpp", "Vehicle {0} / {1}: {2}"),
    ("src/platform/render/DemoPanel.cpp", "Speed {0}%   Clicks {1}"),
    ("src/gameplay/CourseProgress.cpp", "{0} TO GO"),
    ("src/gameplay/CourseProgress.cpp", "{0} OF {1} ({2}%) IN {3}"),
]

# Names of the studio's other games on the promotion buttons (some split over two lines), the
# game's own title and the studio's: every catalogue keeps them as their store pages spell them.
NAMES = {
    "PATROL", "BLUE SIREN STUDIO", "HIGHWAY", "PURSUIT", "HIGHWAY PURSUIT", "PRISON", "BUS", "PRISON BUS",
    "TOW", "TRUCK", "FIRE", "RESCUE", "CITY", "TAXI 2", "COACH", "HELI", "DRIFT", "STREET 3", "PARKING",
    "MASTER", "MONSTER", "TRAIN", "RALLY", "RALLY 4X4", "TOW TRUCK",
}

LETTER = re.compile(r"[A-Za-z\u00C0-\u024F\u0370-\u04FF]")
NUMBERED = re.compile(r"^(.*?)(\d[\d:.]*)$")


def has_letters(s):
    return bool(LETTER.search(s))


def scene_texts():
    """(file, text) of every "text" field under content/, in file order."""
    out = []
    for path in sorted(CONTENT.rglob("*.json")):
        rel = path.relative_to(ROOT).as_posix()
        try:
            data = json.loads(path.read_text(encoding="utf-8"))
        except (OSError, ValueError) as e:
            sys.exit(f"{rel}: cannot be read: {e}")

        def walk(node):
            if isinstance(node, dict):
                for field in ("text", "subject", "body"):  # labels, and what the share sheet sends
                    t = node.get(field)
                    if isinstance(t, str):
                        out.append((rel, t))
                for v in node.values():
                    walk(v)
            elif isinstance(node, list):
                for v in node:
                    walk(v)

        walk(data)
    return out


def template_of(text):
    """The template a numbered label belongs to ("MODE 3" -> "MODE {0}"), or None."""
    m = NUMBERED.match(text)
    if not m or not has_letters(m.group(1)):
        return None
    return m.group(1) + "{0}"


def collect():
    """Every msgid with the files it comes from, in order of first appearance."""
    ids = {}

    def add(ref, s):
        if not s or "${" in s or not has_letters(s):
            return
        ids.setdefault(s, [])
        if ref not in ids[s]:
            ids[s].append(ref)

    templates = {t for _, t in TEMPLATES}
    for ref, t in scene_texts():
        tpl = template_of(t)
        if tpl in templates:
            continue  # drawn through its template
        add(ref, t)
    vehicles = json.loads((CONTENT / "vehicles.json").read_text(encoding="utf-8"))["vehicles"]
    for v in vehicles:
        add("content/vehicles.json", v["name"])
        add("content/vehicles.json", v["name"].upper())
    for ref, s in CODE + TEMPLATES:
        add(ref, s)
    return ids


def quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    if "\n" not in s:
        return f'"{s}"'
    parts = s.split("\n")
    lines = ['""'] + [f'"{p}\\n"' for p in parts[:-1]] + ([f'"{parts[-1]}"'] if parts[-1] else [])
    return "\n".join(lines)


def pot_text(ids):
    out = [
        "# The words of Patrol, in English: the template of every catalogue in this folder.",
        "# Made by tools/locale/extract.py; do not edit by hand.",
        'msgid ""',
        'msgstr ""',
        '"Project-Id-Version: Patrol\\n"', '"PO-Revision-Date: 2027-01-03 12:00+0000\\n"', '"Last-Translator: Patrol developers\\n"', '"Language-Team: Patrol developers\\n"', '"MIME-Version: 1.0\\n"', '"Content-Type: text/plain; charset=UTF-8\\n"', '"Content-Transfer-Encoding: 8bit\\n"',
        "",
    ]
    for s, refs in ids.items():
        if s in NAMES:
            out.append("#. a name: keep it as it is spelt")
        out.append("#: " + " ".join(refs))
        if "{0}" in s:
            out.append("#, python-brace-format")
        out.append("msgid " + quote(s))
        out.append('msgstr ""')
        out.append("")
    return "\n".join(out)


def read_po(path):
    """msgid -> msgstr of a PO file (the header left out); fuzzy entries count as untranslated."""
    entries, cur, field, fuzzy = {}, None, None, False
    text = path.read_text(encoding="utf-8")

    def unq(s):
        s = s.strip()
        assert s.startswith('"') and s.endswith('"'), s
        return bytes(s[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")

    def flush():
        if cur is not None and cur[0]:
            entries[cur[0]] = "" if cur[2] else cur[1]

    for line in text.splitlines():
        line = line.strip()
        if line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
        if not line or line.startswith("#"):
            continue
        if line.startswith("msgid "):
            flush()
            cur, field = [unq(line[6:]), "", fuzzy], 0
            fuzzy = False
        elif line.startswith("msgstr "):
            cur[1], field = unq(line[7:]), 1
        elif line.startswith('"') and cur is not None:
            cur[field] += unq(line)
    flush()
    return entries


def placeholders(s):
    return sorted(re.findall(r"\{\d+\}", s))


def check(ids):
    problems = []
    if not POT.exists() or POT.read_text(encoding="utf-8") != pot_text(ids):
        problems.append(f"{POT.relative_to(ROOT)}: stale: run python3 tools/locale/extract.py")
    for po in sorted(POT.parent.glob("*.po")):
        rel = po.relative_to(ROOT).as_posix()
        entries = read_po(po)
        for s in ids:
            if not entries.get(s):
                problems.append(f"{rel}: no translation of {s!r}")
            elif s in NAMES and entries[s] != s:
                problems.append(f"{rel}: {s!r} is a name: keep it as it is spelt")
            elif placeholders(entries[s]) != placeholders(s):
                problems.append(f"{rel}: {s!r}: placeholders {placeholders(entries[s])} differ from the English {placeholders(s)}")
        for s in entries:
            if s not in ids:
                problems.append(f"{rel}: {s!r} is no longer in the game")
    return problems


def main():
    ids = collect()
    if "--check" in sys.argv[1:]:
        problems = check(ids)
        for p in problems:
            print(p)
        sys.exit(1 if problems else 0)
    POT.parent.mkdir(parents=True, exist_ok=True)
    POT.write_text(pot_text(ids), encoding="utf-8")
    print(f"{POT.relative_to(ROOT)}: {len(ids)} strings")


if __name__ == "__main__":
    main()
