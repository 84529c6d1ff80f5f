#!/usr/bin/env python3
"""Course builder: turns the compact course descriptions in content/courses/mode{m}.json into
the scene include content/scenes/parts/courses.json (fifty course roots under "Courses").

    python3 tools/courses/build_courses.py            # write the include file
    python3 tools/courses/build_courses.py --check    # fail if the committed file is stale
    python3 tools/courses/build_courses.py --report   # print length, jumps, obstacles per level
    python3 tools/courses/build_courses.py --similarity   # how alike the courses are; fails on near copies
    python3 tools/courses/build_courses.py --measure build/patrol   # time the autopilot on every level

A description holds, per level, a road written as a row of segments and a row of obstacles:

  road:  S<len>            straight, metres
         R<radius>:<deg>   bend to the right (L<radius>:<deg> to the left)
         H<len>:<rise>     straight that climbs (or falls, rise < 0) smoothly, metres
         J<gap>[:<height>] jump: kick ramp, a gap of open water, a landing deck, a slope down
  obstacles:
         B<s>:<lat>:<w>    striped barricade at distance s, centred lat metres right of the
                           centre line, w metres wide
         P<s>:<lat>        parked car
         T<s0>-<s1>:<lat>:<speed>  car driving to and fro in one lane between s0 and s1
         X<s0>-<s1>:<L|R>  edge without a barrier over open water (a drop off the road)
  checkpoints: distances of the checkpoint arches

Everything the game needs at run time that is heavy (road ribbon, barriers, scenery, the
obstacles' looks) is built by the Course component from the compact data written here; this
tool writes only the markers and zones the gameplay controller and the zone dispatch use,
plus the driving line and target speeds the autopilot follows.

The tool refuses a course that cannot be finished: a corridor narrower than a car past an
obstacle, an obstacle on a jump's run-up or in its landing zone (the gap, the deck, the slope
down and LANDING_RUNOUT metres past its foot), a checkpoint whose respawn point has danger
ahead, a jump without run-up, a road that crosses itself. It refuses two levels of a mode that are near copies of each other
(similarity above SIMILAR_LIMIT, see similarity.py).

Par times: content/courses/autopilot_times.json holds the autopilot's time on every level with
vehicle 0 (game seconds of the level clock, from the autopilot's first step to the finish zone,
measured with --measure), each
with the fingerprint of the level description it was measured on. Each course's data gets
"par": [twoStar, threeStar] = that time times PAR_TWO_STAR and PAR_THREE_STAR; a level changed
since its measurement is refused until it is measured again.
"""
import argparse
import hashlib
import json
import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import similarity  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
OUT = os.path.join(CONTENT, "scenes", "parts", "courses.json")

G = 9.81
MAX_STEP = 4.0          # metres between path points
MAX_TURN_STEP = 4.0     # degrees of heading between path points in bends
JUMP_ANGLE = 14.0       # degrees of the kick ramp at its lip
JUMP_BLEND = 10.0       # metres of rounding at the foot of the kick ramp (a 40 m radius)
LAT_ACCEL = 4.0         # m/s^2 the driving line allows in bends
BRAKE = 4.5             # m/s^2 the speed plan brakes with
# What the run-up check assumes the most modest car (vehicle 0) manages, m/s^2 at speed v m/s
# (measured: 0 to 94 km/h in 10 s, weakening with speed).
def accel(v):
    return max(0.5, 4.5 - 0.13 * v)

CAR_HALF_WIDTH = 1.1    # metres
CAR_HALF_LENGTH = 2.4
LANDING_RUNOUT = 15.0   # metres past the foot of a jump's landing slope kept clear of obstacles
CLEARANCE = 0.9         # metres kept between the car and an obstacle or an edge
SWERVE_SLOPE = 1.0 / 12.0  # the line moves at most 1 m sideways per 12 m of road
SWERVE_SPEED = 18.0     # m/s at most while the line swings round something
START_S = 10.0          # where the vehicle starts
FINISH_BEFORE_END = 45.0
TRAFFIC_MODEL_COUNT = 15

# Two levels of a mode more alike than this are near copies. Measured: levels 3 and 4 of the
# first mode as they were (the same straight into the same river jump, then the same bend the
# other way, other obstacles) scored 0.64, and 83 of the 225 pairs of levels within a mode scored
# above 0.62 when every level opened with a long straight into a jump or a pair of bends. Levels
# that open in their own way score 0.61 at most.
SIMILAR_LIMIT = 0.62
# Par times from the autopilot's time. The autopilot drives the planned line at the planned
# speeds with the slowest car: a player who drives as cleanly matches it, one who takes the
# bends and run-ups a little faster beats it, so three stars ask for that clean run with 3 %
# to spare and two stars for one a quarter slower (a hesitant run, a swerve or two).
PAR_THREE_STAR = 1.03
PAR_TWO_STAR = 1.25
TIMES = os.path.join(CONTENT, "courses", "autopilot_times.json")

THEMES = {1: "day", 2: "evening", 3: "storm", 4: "snow", 5: "night"}


class CourseError(Exception):
    pass


def r2(v):
    return round(v, 2)


def vec(v):
    return [r2(v[0]), r2(v[1]), r2(v[2])]


def fwd(yaw):
    a = math.radians(yaw)
    return (math.sin(a), 0.0, math.cos(a))


def right(yaw):
    a = math.radians(yaw)
    return (math.cos(a), 0.0, -math.sin(a))


def smoothstep(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


# ------------------------------------------------------------------ parsing

SEG_RE = re.compile(r"^([SRLHJ])(-?\d+(?:\.\d+)?)(?::(-?\d+(?:\.\d+)?))?$")


def parse_road(text, where):
    segs = []
    for tok in text.split():
        m = SEG_RE.match(tok)
        if not m:
            raise CourseError(f"{where}: road: cannot read segment '{tok}'")
        kind, a, b = m.group(1), float(m.group(2)), m.group(3)
        b = float(b) if b is not None else None
        if kind == "S":
            segs.append(("straight", a, 0.0))
        elif kind in "RL":
            if b is None or a < 25 or b <= 0 or b > 180:
                raise CourseError(f"{where}: road: bend '{tok}' needs radius >= 25 and 0 < angle <= 180")
            segs.append(("bend", a, b if kind == "R" else -b))
        elif kind == "H":
            if b is None:
                raise CourseError(f"{where}: road: hill '{tok}' needs length:rise")
            if abs(b) / a > 0.09:
                raise CourseError(f"{where}: road: hill '{tok}' is steeper than 9 %")
            segs.append(("hill", a, b))
        elif kind == "J":
            if a < 4 or a > 22:
                raise CourseError(f"{where}: road: jump '{tok}' gap must be 4 to 22 m")
            segs.append(("jump", a, b if b is not None else min(3.5, max(2.2, 1.5 + 0.09 * a))))
    if not segs:
        raise CourseError(f"{where}: road is empty")
    return segs


OBS_RE = {
    "B": re.compile(r"^B(\d+(?:\.\d+)?):(-?\d+(?:\.\d+)?):(\d+(?:\.\d+)?)$"),
    "P": re.compile(r"^P(\d+(?:\.\d+)?):(-?\d+(?:\.\d+)?)$"),
    "T": re.compile(r"^T(\d+(?:\.\d+)?)-(\d+(?:\.\d+)?):(-?\d+(?:\.\d+)?):(\d+(?:\.\d+)?)$"),
    "X": re.compile(r"^X(\d+(?:\.\d+)?)-(\d+(?:\.\d+)?):([LR])$"),
}


def parse_obstacles(text, where):
    out = []
    for tok in (text or "").split():
        rx = OBS_RE.get(tok[:1])
        m = rx.match(tok) if rx else None
        if not m:
            raise CourseError(f"{where}: obstacles: cannot read '{tok}'")
        g = m.groups()
        if tok[0] == "B":
            out.append({"kind": "barricade", "s": float(g[0]), "lat": float(g[1]), "w": float(g[2])})
        elif tok[0] == "P":
            out.append({"kind": "parked", "s": float(g[0]), "lat": float(g[1])})
        elif tok[0] == "T":
            s0, s1 = float(g[0]), float(g[1])
            if s1 - s0 < 20:
                raise CourseError(f"{where}: obstacles: traffic '{tok}' needs at least 20 m to drive")
            out.append({"kind": "traffic", "s0": s0, "s1": s1, "lat": float(g[2]), "speed": float(g[3])})
        else:
            out.append({"kind": "drop", "s0": float(g[0]), "s1": float(g[1]), "side": 1 if g[2] == "R" else -1})
    return out


# ------------------------------------------------------------------ the path

class Path:
    """Centre line points with distance, heading and whether road lies under them."""

    def __init__(self):
        self.pts = []  # dicts: s, x, y, z, yaw, road, pitch
        self.jumps = []  # dicts: kick, lip, gap_end, deck_end, end (distances); gap, height, base
        self.bends = []  # (s0, s1, radius, angle)

    def add(self, s, x, y, z, yaw, road):
        if self.pts and s - self.pts[-1]["s"] < 0.05:
            self.pts[-1].update(y=y, road=self.pts[-1]["road"] and road)
            return
        self.pts.append({"s": s, "x": x, "y": y, "z": z, "yaw": yaw, "road": road})

    @property
    def length(self):
        return self.pts[-1]["s"]

    def index_at(self, s):
        lo, hi = 0, len(self.pts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.pts[mid]["s"] <= s:
                lo = mid
            else:
                hi = mid - 1
        return lo

    def at(self, s):
        """Interpolated (x, y, z, yaw) at distance s."""
        s = min(max(s, 0.0), self.length)
        i = self.index_at(s)
        a = self.pts[i]
        b = self.pts[min(i + 1, len(self.pts) - 1)]
        span = b["s"] - a["s"]
        t = 0.0 if span <= 0 else (s - a["s"]) / span
        yaw = a["yaw"] + (b["yaw"] - a["yaw"]) * t
        return (a["x"] + (b["x"] - a["x"]) * t, a["y"] + (b["y"] - a["y"]) * t,
                a["z"] + (b["z"] - a["z"]) * t, yaw)

    def world(self, s, lat, up=0.0):
        x, y, z, yaw = self.at(s)
        r = right(yaw)
        return (x + r[0] * lat, y + up, z + r[2] * lat), yaw


def build_path(segs, where):
    p = Path()
    s, x, y, z, yaw = 0.0, 0.0, 0.0, 0.0, 0.0
    p.add(s, x, y, z, yaw, True)

    def run_straight(length, height_of, road_of=lambda u: True):
        nonlocal s, x, y, z
        n = max(1, math.ceil(length / MAX_STEP))
        f = fwd(yaw)
        x0, z0, s0 = x, z, s
        for k in range(1, n + 1):
            u = length * k / n
            x, z, s = x0 + f[0] * u, z0 + f[2] * u, s0 + u
            y = height_of(u)
            p.add(s, x, y, z, yaw, road_of(u))

    for kind, a, b in segs:
        if kind == "straight":
            y0 = y
            run_straight(a, lambda u: y0)
        elif kind == "hill":
            y0 = y
            run_straight(a, lambda u, y0=y0, a=a, b=b: y0 + b * smoothstep(u / a))
            if y < -0.01:
                raise CourseError(f"{where}: road: a hill goes below the ground")
        elif kind == "bend":
            radius, angle = a, b
            arc = radius * math.radians(abs(angle))
            n = max(1, math.ceil(max(arc / MAX_STEP, abs(angle) / MAX_TURN_STEP)))
            side = 1.0 if angle > 0 else -1.0
            r = right(yaw)
            cx, cz = x + r[0] * radius * side, z + r[2] * radius * side
            yaw0, s0, y0 = yaw, s, y
            for k in range(1, n + 1):
                yaw = yaw0 + angle * k / n
                rr = right(yaw)
                nx, nz = cx - rr[0] * radius * side, cz - rr[2] * radius * side
                s += math.hypot(nx - x, nz - z)
                x, z = nx, nz
                p.add(s, x, y0, z, yaw, True)
            p.bends.append((s0, s, radius, angle))
        elif kind == "jump":
            gap, h = a, b
            tan_t = math.tan(math.radians(JUMP_ANGLE))
            kick = h / tan_t + JUMP_BLEND / 2
            # table-top: the landing deck at lip height, long enough for an over-long flight,
            # then a gentle slope back down
            need = gap + CAR_HALF_LENGTH + 1.5
            deck = 1.6 * need + 8.0
            down = 1.5 * h / math.tan(math.radians(5.0))
            y0, s_start = y, s

            def ramp(u):
                if u <= JUMP_BLEND:
                    return y0 + tan_t * u * u / (2 * JUMP_BLEND)
                return y0 + tan_t * (u - JUMP_BLEND / 2)

            # kick ramp in 1 m steps so its curve is smooth
            f = fwd(yaw)
            x0, z0 = x, z
            n = math.ceil(kick)
            for k in range(1, n + 1):
                u = kick * k / n
                p.add(s_start + u, x0 + f[0] * u, ramp(u), z0 + f[2] * u, yaw, True)
            x, z, s = x0 + f[0] * kick, z0 + f[2] * kick, s_start + kick
            y = y0 + h
            lip = s
            top = y
            # the gap: the path goes on at lip height, with no road under it
            run_straight(gap, lambda u: top, lambda u: u >= gap - 0.01)
            p.pts[-1]["road"] = True
            gap_end = s
            run_straight(deck, lambda u: top)
            run_straight(down, lambda u, d=down: top - h * smoothstep(u / d))
            p.jumps.append({"kick": s_start, "lip": lip, "gap": gap, "height": h, "gap_end": gap_end,
                            "deck_end": gap_end + deck, "end": s, "base": y0})
    # The gap's first point is over water; mark the points strictly inside gaps.
    for j in p.jumps:
        for q in p.pts:
            if j["lip"] + 0.01 < q["s"] < j["gap_end"] - 0.01:
                q["road"] = False
    return p


# ------------------------------------------------------------------ course design

def blocked_intervals(course, s):
    """Lateral intervals a car centred at s must keep out of: [lo, hi] in metres."""
    out = []
    for o in course["obstacles"]:
        if o["kind"] == "barricade":
            if abs(s - o["s"]) <= 0.8 + CAR_HALF_LENGTH + CLEARANCE:
                out.append((o["lat"] - o["w"] / 2, o["lat"] + o["w"] / 2))
        elif o["kind"] == "parked":
            if abs(s - o["s"]) <= 2.5 + CAR_HALF_LENGTH + CLEARANCE:
                out.append((o["lat"] - 1.2, o["lat"] + 1.2))
        elif o["kind"] == "traffic":
            if o["s0"] - 4 - CAR_HALF_LENGTH - 6 <= s <= o["s1"] + 4 + CAR_HALF_LENGTH + 6:
                out.append((o["lat"] - 1.3, o["lat"] + 1.3))
        elif o["kind"] == "drop":
            if o["s0"] - 6 <= s <= o["s1"] + 6:
                half = course["width"] / 2
                # keep a car's width plus a margin away from the open edge
                if o["side"] > 0:
                    out.append((half - 2.5, half + 50))
                else:
                    out.append((-half - 50, -half + 2.5))
    return out


def free_gaps(course, s):
    half = course["width"] / 2 - 0.6  # kerb and barrier
    lo_all, hi_all = -half + CAR_HALF_WIDTH + CLEARANCE * 0.5, half - CAR_HALF_WIDTH - CLEARANCE * 0.5
    cuts = sorted(blocked_intervals(course, s))
    gaps = []
    cur = lo_all
    for lo, hi in cuts:
        a = lo - CAR_HALF_WIDTH - CLEARANCE
        if a > cur:
            gaps.append((cur, min(a, hi_all)))
        cur = max(cur, hi + CAR_HALF_WIDTH + CLEARANCE)
    if cur < hi_all:
        gaps.append((cur, hi_all))
    return [(a, b) for a, b in gaps if b >= a]


def plan_line(course, path, where):
    """Lateral offset per path point: the centre where it is free, swinging round obstacles.

    Points whose centre is blocked get a fixed offset inside the nearest free gap; the line
    eases from and back to the centre at 1 m sideways per 12 m of road."""
    pts = path.pts
    n = len(pts)
    want = [None] * n
    for i, q in enumerate(pts):
        gaps = free_gaps(course, q["s"])
        if not gaps:
            raise CourseError(f"{where}: no way past at s={q['s']:.0f} m: the obstacles leave no gap for a car")
        if any(a <= 0.0 <= b for a, b in gaps):
            continue
        a, b = min(gaps, key=lambda g: min(abs(g[0]), abs(g[1])))
        near = a if abs(a) < abs(b) else b
        want[i] = near + ((a + b) / 2 - near) * 0.3
    slope = SWERVE_SLOPE
    fixed = [i for i in range(n) if want[i] is not None]
    line = [0.0] * n
    k = 0
    for i in range(n):
        if want[i] is not None:
            line[i] = want[i]
            continue
        while k < len(fixed) and fixed[k] < i:
            k += 1
        p = fixed[k - 1] if k > 0 else None
        q = fixed[k] if k < len(fixed) else None

        def fade(j):
            if j is None:
                return 0.0
            d = abs(pts[i]["s"] - pts[j]["s"])
            m = max(0.0, abs(want[j]) - slope * d)
            return math.copysign(m, want[j])

        lp, lq = fade(p), fade(q)
        if lp and lq and (lp > 0) != (lq > 0):
            t = (pts[i]["s"] - pts[p]["s"]) / (pts[q]["s"] - pts[p]["s"])
            line[i] = want[p] + (want[q] - want[p]) * smoothstep(t)
        else:
            line[i] = lp if abs(lp) >= abs(lq) else lq
    for i, q in enumerate(pts):
        gaps = free_gaps(course, q["s"])
        if not any(a - 0.05 <= line[i] <= b + 0.05 for a, b in gaps):
            raise CourseError(f"{where}: the driving line cannot get round the obstacle near s={q['s']:.0f} m "
                              f"(line {line[i]:.1f} m, gaps {[(round(a, 1), round(b, 1)) for a, b in gaps]}); "
                              f"leave more road before it")
        if i and abs(line[i] - line[i - 1]) > (q["s"] - pts[i - 1]["s"]) / 2.5 + 0.05:
            raise CourseError(f"{where}: obstacles near s={q['s']:.0f} m are too close together to weave "
                              f"between ({line[i - 1]:.1f} m to {line[i]:.1f} m sideways)")
    return line


def jump_speed(j):
    """Speed at the lip (m/s) that carries the whole car over the gap onto the landing deck
    (at lip height), plus 15 %."""
    need = j["gap"] + CAR_HALF_LENGTH + 1.5
    return 1.15 * math.sqrt(G * need / math.sin(math.radians(2 * JUMP_ANGLE)))


def in_bend(path, s):
    return any(s0 - 2 <= s <= s1 + 2 for s0, s1, _, _ in path.bends)


def plan_speed(course, path, where):
    n = len(path.pts)
    cruise = course["cruise"]
    v = [cruise] * n
    for s0, s1, radius, angle in path.bends:
        lim = math.sqrt(LAT_ACCEL * radius)
        for i, q in enumerate(path.pts):
            if s0 - 2 <= q["s"] <= s1 + 2:
                v[i] = min(v[i], lim)
    exact = [False] * n
    for j in path.jumps:
        vt = jump_speed(j)
        j["speed"] = vt
        # the climb costs speed, and the ramp's foot a little more than the climb alone
        approach = 1.08 * math.sqrt(vt * vt + 2 * G * j["height"])
        for i, q in enumerate(path.pts):
            if j["kick"] - 30 <= q["s"] < j["kick"]:
                v[i] = approach
                exact[i] = True
            elif j["kick"] <= q["s"] <= j["gap_end"] + 4:
                v[i] = vt
                exact[i] = True
            elif j["kick"] - 300 < q["s"] < j["kick"] - 30 and not in_bend(path, q["s"]):
                # speed up early enough on the run-up (bends keep their limit)
                v[i] = max(v[i], math.sqrt(max(0.0, approach ** 2 - 2 * accel(approach) * (j["kick"] - 30 - q["s"]))))
    for o in course["obstacles"]:
        if o["kind"] == "traffic":
            # a clear, moderate pace past moving cars
            for i, q in enumerate(path.pts):
                if o["s0"] - 20 <= q["s"] <= o["s1"] + 10 and not exact[i]:
                    v[i] = min(v[i], max(12.0, cruise * 0.8))
    # calm while the line swings sideways (within 15 m of any change of the line)
    line = course["line"]
    swing = [i for i in range(1, n) if abs(line[i] - line[i - 1]) > 0.02]
    for i in swing:
        for k in range(n):
            if abs(path.pts[k]["s"] - path.pts[i]["s"]) < 15 and not exact[k]:
                v[k] = min(v[k], SWERVE_SPEED)
    v[-1] = 0.0
    fin = course["finish_s"]
    for i, q in enumerate(path.pts):
        if q["s"] > fin + 5:
            v[i] = min(v[i], 6.0)
    # brake in time for every lower target ahead
    for i in range(n - 2, -1, -1):
        ds = path.pts[i + 1]["s"] - path.pts[i]["s"]
        v[i] = min(v[i], math.sqrt(v[i + 1] ** 2 + 2 * BRAKE * ds))
    # a modest car must reach each jump's speed from what comes before
    reach = 0.0
    for i, q in enumerate(path.pts):
        if i:
            ds = q["s"] - path.pts[i - 1]["s"]
            reach = math.sqrt(reach * reach + 2 * accel(reach) * ds)
        reach = min(reach, v[i]) if not exact[i] else reach
        for j in path.jumps:
            if abs(q["s"] - j["lip"]) < 0.01 and reach < j["speed"] - 0.5:
                raise CourseError(f"{where}: the run-up to the jump at s={j['lip']:.0f} m is too short "
                                  f"({reach:.1f} of {j['speed']:.1f} m/s)")
    return v


def check_crossing(course, path, where):
    pts = path.pts[::2]
    need = course["width"] + 24.0
    for i, a in enumerate(pts):
        for b in pts[i + 1:]:
            if b["s"] - a["s"] < need * 2.5:
                continue
            if (a["x"] - b["x"]) ** 2 + (a["z"] - b["z"]) ** 2 < need * need and abs(a["y"] - b["y"]) < 6:
                raise CourseError(f"{where}: the road comes back within {need:.0f} m of itself "
                                  f"(s={a['s']:.0f} m and s={b['s']:.0f} m)")


def danger_near(course, path, s0, s1):
    for o in course["obstacles"]:
        a = o.get("s", o.get("s0"))
        b = o.get("s", o.get("s1"))
        if a - 8 <= s1 and b + 8 >= s0:
            return o
    for j in path.jumps:
        if j["lip"] - 45 <= s1 and j["gap_end"] + 5 >= s0:
            return {"kind": "jump"}
    return None


# ------------------------------------------------------------------ compact output

def simplify(points, tol, must=()):
    """Indices of the points to keep so that straight lines between them stay within tol
    (Douglas-Peucker between the points that must stay)."""
    must = sorted(set(must) | {0, len(points) - 1})
    keep = set(must)

    def rdp(a, b):
        if b - a < 2:
            return
        worst, at = -1.0, -1
        for k in range(a + 1, b):
            d = dist_to_segment(points[k], points[a], points[b])
            if d > worst:
                worst, at = d, k
        if worst > tol:
            keep.add(at)
            rdp(a, at)
            rdp(at, b)

    for a, b in zip(must, must[1:]):
        rdp(a, b)
    return sorted(keep)


def dist_to_segment(p, a, b):
    ab = [b[i] - a[i] for i in range(len(a))]
    ap = [p[i] - a[i] for i in range(len(a))]
    l2 = sum(v * v for v in ab)
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, sum(ab[i] * ap[i] for i in range(len(a))) / l2))
    return math.sqrt(sum((ap[i] - ab[i] * t) ** 2 for i in range(len(a))))


def keyframes(ss, values, tol):
    """[[s, value], ...] at the distances where a straight-line reading changes by more than tol."""
    pts = [(ss[i] / 50.0, values[i]) for i in range(len(ss))]  # scale s so tol acts on the value
    keep = simplify(pts, tol)
    return [[r2(ss[i]), round(values[i], 2)] for i in keep]


# ------------------------------------------------------------------ scene objects

def pose(path, s, lat=0.0, up=0.0):
    p, yaw = path.world(s, lat, up)
    return vec(p), [0, r2(yaw), 0]


def box_zone(name, tag, path, s, lat, up, size, components=(), children=None, active=True, yaw_off=0.0):
    p, yaw = path.world(s, lat, up)
    o = {"name": name, "tag": tag, "position": vec(p), "rotation": [0, r2(yaw + yaw_off), 0],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": [r2(v) for v in size]}] + list(components)}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def local_of(zone_pos, zone_yaw, world_pos, world_yaw):
    dx, dy, dz = (world_pos[i] - zone_pos[i] for i in range(3))
    a = math.radians(-zone_yaw)
    lx = dx * math.cos(a) + dz * math.sin(a)
    lz = -dx * math.sin(a) + dz * math.cos(a)
    return [r2(lx), r2(dy), r2(lz)], [0, r2(world_yaw - zone_yaw), 0]


def look(from_p, to_p):
    dx, dy, dz = (to_p[i] - from_p[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return [r2(pitch), r2(yaw), 0]


def cine_poses(course, path, s_focus, height_focus, side, along, off, up):
    """A trackside view of the spot s_focus (standing `along` metres past it, `off` metres
    beyond the road's edge, `up` metres above the spot) and the chase-like pose just past it.
    In the game the view turns to keep the car in the middle of the picture and the return
    pose follows the car; these are where both start."""
    focus, yaw = path.world(s_focus, 0, height_focus)
    cam, _ = path.world(s_focus + along, side * (course["width"] / 2 + off), height_focus + up)
    after_s = s_focus + 14
    after_car, _ = path.world(after_s, 0, 1.0)
    back, _ = path.world(after_s - 7.5, 0, 3.2)
    return (vec(cam), look(cam, focus)), (vec(back), look(back, after_car))


def camera_zone(name, tag, course, path, s_zone, s_focus, h_focus, side, along, off, up, travel=None):
    (cp, ce), (bp, be) = cine_poses(course, path, s_focus, h_focus, side, along, off, up)
    comp = {"type": "CourseCameraZone", "cinePosition": cp, "cineRotation": ce,
            "cineStartPosition": bp, "cineStartRotation": be}
    if travel:  # metres out and ahead of the car the view travels (the game's default 8, 3)
        comp["travelOut"], comp["travelAhead"] = travel
    w = course["width"]
    return box_zone(name, tag, path, s_zone, 0, 2.5, (w, 5, 3), [comp]), ((cp, ce), (bp, be))


def registered(type_name):
    """Whether the game registers a component type (so the file stays loadable)."""
    pat = re.compile(r"PATROL_COMPONENT\(\s*" + re.escape(type_name) + r"\s*\)")
    for base, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in files:
            if f.endswith(".cpp"):
                with open(os.path.join(base, f), encoding="utf-8") as fh:
                    if pat.search(fh.read()):
                        return True
    return False


def build_course(mode, level, desc, where, caps):
    course = {
        "mode": mode, "level": level,
        "width": float(desc.get("width", 12)),
        "cruise": float(desc.get("cruise", 24)),
    }
    segs = parse_road(desc["road"], where)
    path = build_path(segs, where)
    course["obstacles"] = parse_obstacles(desc.get("obstacles", ""), where)
    course["finish_s"] = path.length - FINISH_BEFORE_END
    if course["finish_s"] < 120:
        raise CourseError(f"{where}: the road is too short ({path.length:.0f} m)")
    for o in course["obstacles"]:
        for key in ("s", "s0", "s1"):
            if key in o and not (START_S + 30 <= o[key] <= course["finish_s"] - 10):
                raise CourseError(f"{where}: obstacle {o['kind']} at {o[key]:.0f} m lies outside the course's "
                                  f"open part ({START_S + 30:.0f} to {course['finish_s'] - 10:.0f} m)")
        if o["kind"] in ("barricade", "parked", "traffic") and abs(o["lat"]) > course["width"] / 2:
            raise CourseError(f"{where}: obstacle {o['kind']} at lateral {o['lat']} m is off the road")
        for j in path.jumps:
            a, b = o.get("s", o.get("s0")), o.get("s", o.get("s1"))
            if a <= j["lip"] and b >= j["lip"] - 45:
                raise CourseError(f"{where}: obstacle {o['kind']} near {a:.0f} m sits on the jump at "
                                  f"{j['lip']:.0f} m or its run-up")
            # the landing zone: the gap, the deck, the slope down and a run-out past its foot,
            # where a car that flew long comes down and settles
            if a <= j["end"] + LANDING_RUNOUT and b >= j["lip"]:
                raise CourseError(f"{where}: obstacle {o['kind']} near {a:.0f} m stands in the landing zone of the "
                                  f"jump at {j['lip']:.0f} m (to {j['end'] + LANDING_RUNOUT:.0f} m, "
                                  f"{LANDING_RUNOUT:.0f} m past the foot of its landing slope); move it")
    check_crossing(course, path, where)
    line = plan_line(course, path, where)
    course["line"] = line
    speed = plan_speed(course, path, where)
    w = course["width"]

    children = []
    # Environment: the mode's weather dressing, built at run time when switched on.
    children.append({"name": "Environment", "active": False,
                     "components": [{"type": "CourseDressing", "style": THEMES[mode]}]})
    vp, vr = pose(path, START_S, 0, 0.6)
    children.append({"name": "VehicleStart", "position": vp, "rotation": vr})
    cam, _ = path.world(START_S - 7.5, 0, 3.4)
    car, _ = path.world(START_S + 2, 0, 1.0)
    children.append({"name": "CameraStart", "position": vec(cam), "rotation": look(cam, car)})

    zones = []
    cine_pair = None
    side = -1 if level % 2 else 1
    for k, j in enumerate(path.jumps):
        z, poses = camera_zone(f"JumpCamera{k + 1}", "lerpcamtrue", course, path, j["lip"] - 22,
                               (j["lip"] + j["gap_end"]) / 2, j["height"] + 1.0, side, 2, 8, 2.0)
        zones.append(z)
        cine_pair = cine_pair or poses
    fin = course["finish_s"]
    # The finish: the view travels 6 m out and 6 m behind the car, the gantry ahead of it.
    z, poses = camera_zone("FinishCamera", "lerpcamtrueFinish", course, path, fin - 40, fin, 2.0, -side, 8, -2, 3.0,
                           (6.0, -6.0))
    zones.append(z)
    cine_pair = cine_pair or poses
    (cp, ce), (bp, be) = cine_pair
    children.append({"name": "CameraCine", "position": cp, "rotation": ce})
    children.append({"name": "CameraCineStart", "position": bp, "rotation": be})

    # The course data the Course component builds the road, barriers and scenery from.
    pts = path.pts
    sections = []
    start = None
    for i, q in enumerate(pts):
        if q["road"] and start is None:
            start = i
        if (not q["road"] or i == len(pts) - 1) and start is not None:
            end = i if q["road"] else i - 1
            if end > start:
                sections.append([r2(pts[start]["s"]), r2(pts[end]["s"])])
            start = None
    features = []
    for o in course["obstacles"]:
        f = {"kind": o["kind"]}
        for key in ("s", "s0", "s1", "lat", "w", "speed", "side"):
            if key in o:
                f[key] = o[key]
        features.append(f)
    for j in path.jumps:
        # s: where the kick ramp starts; s0: its lip; s1: the far side of the gap; speed: at the lip
        features.append({"kind": "jump", "s": r2(j["kick"]), "s0": r2(j["lip"]), "s1": r2(j["gap_end"]),
                         "h": r2(j["height"]), "w": r2(j["gap"]), "speed": round(j["speed"], 2)})
    checkpoints = sorted(float(c) for c in desc.get("checkpoints", []))
    for c in checkpoints:
        features.append({"kind": "checkpoint", "s": c})
    features.append({"kind": "finish", "s": r2(fin)})
    keep = simplify([(q["x"], q["y"], q["z"]) for q in pts], 0.01, must=[i for i, q in enumerate(pts)
                    if i == 0 or q["road"] != pts[i - 1]["road"] or (i + 1 < len(pts) and q["road"] != pts[i + 1]["road"])])
    course_comp = {
        "type": "Course", "mode": mode, "level": level, "theme": THEMES[mode], "width": w,
        "points": [[r2(pts[i]["x"]), r2(pts[i]["y"]), r2(pts[i]["z"])] for i in keep],
        "sections": sections,
        "line": keyframes([q["s"] for q in pts], line, 0.03),
        "speed": keyframes([q["s"] for q in pts], speed, 0.15),
        "features": features,
    }
    children.append({"name": "Road", "components": [course_comp]})

    # Ground and distant hills: their texture follows the mode (tag "mTexturesChange").
    xs = [q["x"] for q in pts]
    zs = [q["z"] for q in pts]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    ext = max(max(xs) - min(xs), max(zs) - min(zs)) + 500
    children.append({"name": "Ground", "tag": "mTexturesChange", "position": [r2(cx), -0.3, r2(cz)],
                     "scale": [r2(ext), 1, r2(ext)],
                     "components": [{"type": "MeshRenderer", "mesh": "plane", "mainTexture": "grass",
                                     "color": "#ffffff", "castShadow": False, "isStatic": True}]})
    radius = ext / 2 - 60
    for k in range(6):
        a = math.radians(k * 60 + level * 17 + mode * 7)
        hx, hz = cx + math.sin(a) * radius, cz + math.cos(a) * radius
        hs = 90 + ((k * 37 + level * 11) % 5) * 25
        children.append({"name": f"Hill{k + 1}", "tag": "mTexturesChange", "position": [r2(hx), -2, r2(hz)],
                         "scale": [hs * 1.6, hs * 0.55, hs * 1.3],
                         "components": [{"type": "MeshRenderer", "mesh": "sphere", "mainTexture": "tex_rock",
                                         "color": "#ffffff", "castShadow": False, "isStatic": True}]})

    # ---- zones
    if desc.get("tutorial"):
        zones.append(box_zone("ControlsHint", "disablecarbtn", path, START_S + 28, 0, 2.5, (w, 5, 3)))
    for k, c in enumerate(checkpoints):
        if not (START_S + 40 <= c <= fin - 40):
            raise CourseError(f"{where}: checkpoint at {c:.0f} m is too close to the start or the finish")
        d = danger_near(course, path, c - 10, c + 35)
        if d:
            raise CourseError(f"{where}: checkpoint at {c:.0f} m: its respawn point has a {d['kind']} close by")
        i = path.index_at(c + 6)
        zp, zyaw = path.world(c, 0, 2.5)
        rp, ryaw = path.world(c + 6, line[i], 0.6)
        rl, rr = local_of(zp, zyaw, rp, ryaw)
        comps = [{"type": "Checkpoint"}] if caps["Checkpoint"] else []
        zones.append(box_zone(f"Checkpoint{k + 1}", "Savepoint", path, c, 0, 2.5, (w, 5, 3), comps,
                              children=[{"name": "Respawn", "position": rl, "rotation": rr}]))
    burst = {"name": "Burst", "active": False}
    if caps["ParticleSystem"]:
        burst["components"] = [{"type": "ParticleSystem", "preset": "confetti"}]
    zones.append(box_zone("Finish", "Finish", path, fin, 0, 2.5, (w, 5, 3), children=[burst]))

    names = {"barricade": "Barricade", "parked": "ParkedCar", "traffic": "Traffic", "drop": "Drop"}
    for k, o in enumerate(course["obstacles"]):
        name = f"{names[o['kind']]}{k + 1}"
        if o["kind"] == "barricade":
            zones.append(box_zone(name, "Crash", path, o["s"], o["lat"], 0.7, (o["w"] + 0.3, 1.6, 1.5)))
        elif o["kind"] == "parked":
            zones.append(box_zone(name, "Crash", path, o["s"], o["lat"], 0.9, (2.3, 1.8, 4.9)))
        elif o["kind"] == "traffic":
            # a car driving to and fro along its lane; CourseTraffic moves it on the course's path
            p0, yaw0 = path.world(o["s0"], o["lat"], 0.0)
            zones.append({
                "name": name, "tag": "Crash", "position": vec(p0), "rotation": [0, r2(yaw0), 0],
                "components": [
                    {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "mass": 1300},
                    {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.9, 0], "size": [2.3, 1.8, 4.9]},
                    {"type": "CourseTraffic", "s0": o["s0"], "s1": o["s1"], "lat": o["lat"], "speed": o["speed"],
                     "model": (mode * 7 + level * 3 + k) % TRAFFIC_MODEL_COUNT}]})
        elif o["kind"] == "drop":
            # a band of open water beside the road, from the edge outwards
            s_mid = (o["s0"] + o["s1"]) / 2
            length = o["s1"] - o["s0"]
            i0, i1 = path.index_at(o["s0"]), path.index_at(o["s1"])
            if abs(pts[i1]["yaw"] - pts[i0]["yaw"]) > 8:
                raise CourseError(f"{where}: drop {o['s0']:.0f}-{o['s1']:.0f} m must lie on a straight")
            zones.append(box_zone(name, "Crash", path, s_mid, o["side"] * (w / 2 + 4.5), -1.0, (8, 4, length + 6)))
    for k, j in enumerate(path.jumps):
        s_mid = (j["lip"] + j["gap_end"]) / 2
        # its top 1.6 m under the lip: a car flying over never touches it, one falling short does
        zones.append(box_zone(f"JumpPit{k + 1}", "Crash", path, s_mid, 0, -1.6 - 2.5,
                              (w + 12, 5, j["gap"] + 0.4)))
    # Anything that leaves the road falls into the water below the world.
    low = min(q["y"] for q in pts)
    zones.append({"name": "Abyss", "tag": "Crash", "position": [r2(cx), r2(low - 9), r2(cz)],
                  "components": [{"type": "BoxCollider", "isTrigger": True, "size": [r2(ext), 10, r2(ext)]}]})
    children.extend(zones)

    report = {"mode": mode, "level": level, "length": round(path.length), "jumps": len(path.jumps),
              "obstacles": len(course["obstacles"]), "checkpoints": len(checkpoints),
              "bends": len(path.bends), "points": len(pts),
              "jump_speeds": [round(j["speed"] * 3.6) for j in path.jumps],
              "plan_seconds": sum((b["s"] - a["s"]) / max(2.0, (va + vb) / 2) for a, b, va, vb in
                                  zip(pts, pts[1:], speed, speed[1:]) if START_S <= a["s"] < fin)}
    return {"name": f"Mode{mode}Level{level}", "active": False, "children": children}, report


def fingerprint(desc):
    """What the autopilot's time depends on: the whole merged description of the level."""
    return hashlib.sha1(json.dumps(desc, sort_keys=True).encode()).hexdigest()[:12]


def load_times():
    try:
        with open(TIMES, encoding="utf-8") as fh:
            return json.load(fh).get("times", {})
    except FileNotFoundError:
        return {}


def par_of(seconds):
    return [round(seconds * PAR_TWO_STAR, 1), round(seconds * PAR_THREE_STAR, 1)]


def level_descriptions(folder=None):
    """(mode, level, merged description, where) of the fifty levels (or of the modes whose
    description a given folder holds)."""
    out = []
    for mode in range(1, 6):
        src = os.path.join(folder or os.path.join(CONTENT, "courses"), f"mode{mode}.json")
        if folder and not os.path.exists(src):
            continue
        with open(src, encoding="utf-8") as fh:
            doc = json.load(fh)
        levels = doc.get("levels", [])
        if len(levels) != 10:
            raise CourseError(f"courses/mode{mode}.json: needs 10 levels, has {len(levels)}")
        for n, desc in enumerate(levels, start=1):
            merged = dict(doc.get("defaults", {}))
            merged.update(desc)
            out.append((mode, n, merged, f"courses/mode{mode}.json: level {n}"))
    return out


def profiles(folder=None):
    """The similarity profile of every level, keyed (mode, level); only the road is built."""
    out = {}
    for mode, n, desc, where in level_descriptions(folder):
        segs = parse_road(desc["road"], where)
        path = build_path(segs, where)
        out[(mode, n)] = similarity.profile(segs, path, parse_obstacles(desc.get("obstacles", ""), where))
    return out


def similarity_table(profs):
    """{(a, b): similarity} for every pair of the fifty courses."""
    keys = sorted(profs)
    return {(a, b): similarity.similarity(profs[a], profs[b]) for i, a in enumerate(keys) for b in keys[i + 1:]}


def near_copies(table):
    return sorted(((v, a, b) for (a, b), v in table.items() if a[0] == b[0] and v > SIMILAR_LIMIT), reverse=True)


def print_similarity(profs, table):
    def sim(a, b):
        return 1.0 if a == b else table.get((a, b), table.get((b, a)))

    for mode in sorted({k[0] for k in profs}):
        print(f"mode {mode}: similarity of its levels (limit {SIMILAR_LIMIT:.2f})")
        print("        " + "".join(f"{n:6}" for n in range(1, 11)))
        for a in range(1, 11):
            row = "".join("     -" if a == b else f"{sim((mode, a), (mode, b)):6.2f}" for b in range(1, 11))
            print(f"  L{a:<4}{row}")
    print("level     most alike in its mode (road, features, opening)     most alike of all fifty")
    for key in sorted(profs):
        same = max((b for b in profs if b[0] == key[0] and b != key), key=lambda b: sim(key, b))
        other = max((b for b in profs if b != key), key=lambda b: sim(key, b))
        r, f, o = similarity.parts(profs[key], profs[same])
        print(f"  {key[0]}/{key[1]:<2}    L{same[1]:<2} {sim(key, same):.2f} ({r:.2f}, {f:.2f}, {o:.2f})"
              f"                       {other[0]}/{other[1]:<2} {sim(key, other):.2f}")
    within = [v for (a, b), v in table.items() if a[0] == b[0]]
    print(f"pairs within a mode: {len(within)}, highest {max(within):.2f}, mean {sum(within) / len(within):.2f}; "
          f"all pairs: highest {max(table.values()):.2f}")


def build_all(need_par=True, check_similar=True):
    caps = {"Checkpoint": registered("Checkpoint"), "ParticleSystem": registered("ParticleSystem")}
    times = load_times()
    roots, reports = [], []
    for mode, n, merged, where in level_descriptions():
        root, rep = build_course(mode, n, merged, where, caps)
        t = times.get(f"{mode}/{n}")
        if t and t.get("layout") == fingerprint(merged):
            road = next(c for c in root["children"] if c["name"] == "Road")
            road["components"][0]["par"] = par_of(t["seconds"])
            rep["autopilot"] = t["seconds"]
        elif need_par:
            raise CourseError(f"{where}: no autopilot time measured on this layout; "
                              f"run tools/courses/build_courses.py --measure <patrol executable>")
        roots.append(root)
        reports.append(rep)
    copies = near_copies(similarity_table(profiles())) if check_similar else []
    if copies:
        v, a, b = copies[0]
        raise CourseError(f"courses/mode{a[0]}.json: levels {a[1]} and {b[1]} are near copies "
                          f"(similarity {v:.2f} > {SIMILAR_LIMIT}); see --similarity")
    doc = {"comment": "Generated by tools/courses/build_courses.py from content/courses/mode*.json; "
                      "do not edit by hand.",
           "objects": [{"name": "Courses", "children": roots}]}
    return doc, reports


# ------------------------------------------------------------------ measured par times

def drive_script(mode, level):
    """The autopilot drives the level with vehicle 0 from its button, as the level tests do."""
    lines = []
    if mode > 1:
        lines.append(f"set Unlockmode{mode} 1")
    lines += [f"set LevelsCompletedMode{mode} 9", "set SelectedVehicleIndex 0", "set Vehicle0 1", "frames 2",
              f"call LevelSelection.modeSelectionPanel {mode}", f"call LevelSelection.levelSelected {level}",
              "until-scene FinalScene 600", "autopilot on", "dump"]
    return lines


def run_game(exe, content, lines):
    with tempfile.TemporaryDirectory(prefix="patrol-par-") as data:
        proc = subprocess.run([exe, "--headless", "--seed", "1", "--data-dir", data, "--content-dir", content,
                               "--scene", "LevelSelection", "--script", "-"],
                              input="\n".join(lines + ["quit"]) + "\n", capture_output=True, text=True, timeout=900)
    dumps = []
    for line in proc.stdout.splitlines():
        if line.startswith("{"):
            try:
                dumps.append(json.loads(line))
            except ValueError:
                pass
    if proc.returncode != 0 or not dumps:
        raise CourseError(f"the game run failed ({proc.returncode}): {proc.stderr.strip()[-400:]}")
    return dumps


def state(d):
    st = d["statics"]
    return d["time"], st["GamePlayManager.isLevelComplete"], st["GamePlayManager.isLevelFailed"]


def measure_level(exe, content, mode, level, plan):
    """Game seconds of the level clock: from the autopilot's first step (its first drive input)
    to the finish zone, where the clock stops (the completion panel comes 0.6 s later)."""
    where = f"mode {mode} level {level}"
    # the planned time, twice over, and the slow motion of the jumps and the finish on top
    lines = drive_script(mode, level) + ["seconds 2", "dump"] * int(plan + 30)
    dumps = run_game(exe, content, lines)
    t0 = dumps[0]["time"]
    for d in dumps[1:]:
        t, complete, failed = state(d)
        if failed:
            raise CourseError(f"{where}: the autopilot crashed at {t - t0:.1f} s")
        clock = (d.get("gameplay") or {}).get("clock") or {}
        if clock.get("stopped") and complete:
            return round(clock["ms"] / 1000.0, 2)
    raise CourseError(f"{where}: the autopilot did not finish in {dumps[-1]['time'] - t0:.0f} s")


def measure(exe, jobs, only=None):
    from concurrent.futures import ThreadPoolExecutor

    import shutil

    # the game reads the courses as they are now (without par: the times are what is measured),
    # from a copy of the content
    doc, reports = build_all(need_par=False, check_similar=False)
    plans = {(r["mode"], r["level"]): r["plan_seconds"] for r in reports}
    tmp = tempfile.mkdtemp(prefix="patrol-par-content-")
    content = os.path.join(tmp, "content")
    shutil.copytree(CONTENT, content)
    with open(os.path.join(content, os.path.relpath(OUT, CONTENT)), "w", encoding="utf-8") as fh:
        fh.write(serialise(doc))
    todo = [(m, n, desc, plans[(m, n)]) for m, n, desc, _ in level_descriptions() if not only or f"{m}/{n}" in only]
    times = load_times()
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        try:
            results = list(pool.map(lambda t: (t, measure_level(exe, content, t[0], t[1], t[3])), todo))
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
    for (m, n, desc, plan), secs in results:
        old = times.get(f"{m}/{n}", {}).get("seconds")
        print(f"mode {m} level {n:2}: {secs:6.2f} s (planned {plan:.1f})" + (f", was {old:.2f}" if old else ""))
        times[f"{m}/{n}"] = {"seconds": secs, "layout": fingerprint(desc)}
    keys = sorted(times, key=lambda k: tuple(int(x) for x in k.split("/")))
    with open(TIMES, "w", encoding="utf-8") as fh:
        fh.write('{\n  "comment": "The autopilot\'s time on each level with vehicle 0, game seconds of the level '
                 'clock from its first step to the finish zone; written by tools/courses/build_courses.py --measure. layout: the '
                 'fingerprint of the level description it was measured on.",\n  "times": {\n')
        fh.write(",\n".join(f'    "{k}": {json.dumps(times[k])}' for k in keys))
        fh.write("\n  }\n}\n")


def serialise(doc):
    # One course root per line keeps the file diffable and quick to parse.
    head = {"comment": doc["comment"]}
    lines = ["{", '  "comment": ' + json.dumps(head["comment"]) + ",",
             '  "objects": [{"name": "Courses", "children": [']
    kids = doc["objects"][0]["children"]
    for i, k in enumerate(kids):
        lines.append("    " + json.dumps(k, separators=(",", ":")) + ("," if i + 1 < len(kids) else ""))
    lines.append("  ]}]")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="fail when the written file differs")
    ap.add_argument("--report", action="store_true", help="print a table of the courses")
    ap.add_argument("--similarity", action="store_true",
                    help="print how alike the courses are; fail when two levels of a mode are near copies")
    ap.add_argument("--courses", metavar="DIR", help="with --similarity: read the mode*.json descriptions there")
    ap.add_argument("--measure", metavar="PATROL", help="time the autopilot on every level with this game executable")
    ap.add_argument("--only", nargs="*", help="with --measure: just these levels (mode/level, e.g. 1/3)")
    ap.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2) - 2)))
    args = ap.parse_args()
    try:
        if args.similarity:
            profs = profiles(args.courses)
            table = similarity_table(profs)
            print_similarity(profs, table)
            copies = near_copies(table)
            for v, a, b in copies:
                print(f"build_courses: mode {a[0]}: levels {a[1]} and {b[1]} are near copies ({v:.2f})", file=sys.stderr)
            return 1 if copies else 0
        if args.measure:
            measure(os.path.abspath(args.measure), args.jobs, args.only)
        doc, reports = build_all()
    except CourseError as e:
        print(f"build_courses: {e}", file=sys.stderr)
        return 1
    text = serialise(doc)
    if args.report:
        for r in reports:
            print(f"mode {r['mode']} level {r['level']:2}: {r['length']:5} m, {r['bends']:2} bends, "
                  f"{r['jumps']} jumps {r['jump_speeds']}, {r['obstacles']:2} obstacles, "
                  f"{r['checkpoints']} checkpoints, {r['points']} points")
    if args.check:
        try:
            with open(OUT, encoding="utf-8") as fh:
                if fh.read() != text:
                    print("build_courses: content/scenes/parts/courses.json is stale; run the tool", file=sys.stderr)
                    return 1
        except FileNotFoundError:
            print("build_courses: content/scenes/parts/courses.json is missing", file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as fh:
        fh.write(text)
    print(f"build_courses: wrote {os.path.relpath(OUT, ROOT)} ({len(text) // 1024} KiB, {len(reports)} courses)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
