"""The game's facts for the content tools, read from where the game keeps them: the modes, the
levels per mode and the trial vehicles from src/state/Facts.h, the vehicles from
content/vehicles.json. A tool that writes content counts modes, levels or vehicles with these,
never with a number of its own.

    import facts
    facts.MODES            # [1, 2, 3, 4, 5]
    facts.LEVELS_PER_MODE  # 10
    facts.TRIAL            # garage indices of the trial vehicles, in offer order
    facts.VEHICLES         # rows of the vehicle table
"""
import json
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
FACTS_H = os.path.join(ROOT, "src", "state", "Facts.h")
VEHICLE_TABLE = os.path.join(ROOT, "content", "vehicles.json")


class FactsError(Exception):
    pass


def _macro(text, name):
    """The body of a one-parameter list macro (#define NAME(X) X(..) X(..)), continuations joined."""
    m = re.search(r"^#define\s+" + name + r"\(X\)((?:[^\n]*\\\n)*[^\n]*)", text, re.M)
    if not m:
        raise FactsError(f"{os.path.relpath(FACTS_H, ROOT)}: no #define {name}(X)")
    return m.group(1).replace("\\\n", " ")


def _read():
    with open(FACTS_H, encoding="utf-8") as f:
        text = f.read()
    modes = [int(n) for n in re.findall(r"X\(\s*(\d+)\s*\)", _macro(text, "PATROL_MODES"))]
    if modes != list(range(1, len(modes) + 1)):
        raise FactsError(f"{os.path.relpath(FACTS_H, ROOT)}: PATROL_MODES must number the modes 1, 2, ...: {modes}")
    m = re.search(r"kLevelsPerMode\s*=\s*(\d+)\s*;", text)
    if not m:
        raise FactsError(f"{os.path.relpath(FACTS_H, ROOT)}: no kLevelsPerMode")
    trial = [int(v) for _, v in re.findall(r"X\(\s*(\w+)\s*,\s*(\d+)\s*\)", _macro(text, "PATROL_TRIAL_VEHICLES"))]
    with open(VEHICLE_TABLE, encoding="utf-8") as f:
        vehicles = json.load(f)["vehicles"]
    for idx in trial:
        if idx >= len(vehicles):
            raise FactsError(f"trial vehicle {idx} is not a row of content/vehicles.json ({len(vehicles)} rows)")
    return modes, int(m.group(1)), trial, len(vehicles)


MODES, LEVELS_PER_MODE, TRIAL, VEHICLES = _read()
LEVELS = list(range(1, LEVELS_PER_MODE + 1))
