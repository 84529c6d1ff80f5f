"""How alike two courses are, 0 (nothing in common) to 1 (the same course).

Three readings of a course, each compared by an alignment, weighed into one figure:

  road      the row of road segments (straights, bends, hills, jumps), aligned by an edit
            distance whose substitution cost grows with how different two segments are (a
            bend the other way costs less than a bend against a straight);
  features  the row of obstacles and jumps in road order, by kind and the side of the road
            they stand on, aligned the same way;
  opening   the first OPENING_M metres as the player sees them, 10 m at a time (what the road
            does there and which side something stands on), aligned so that the same stretch a
            little later still counts as the same: the opening is what makes two levels feel
            like the same level, so it counts again on its own.

similarity = W_ROAD * road + W_FEATURES * features + W_OPENING * opening
"""

OPENING_M = 400.0
W_ROAD, W_FEATURES, W_OPENING = 0.30, 0.20, 0.50


def _road_tokens(segs):
    return list(segs)  # (kind, a, b) as parsed: straight/bend/hill/jump


def _rel(a, b):
    m = max(abs(a), abs(b))
    return 0.0 if m == 0 else min(1.0, abs(a - b) / m)


def _road_cost(x, y):
    if x[0] != y[0]:
        return 1.0
    kind = x[0]
    if kind == "straight":
        return _rel(x[1], y[1])
    if kind == "bend":
        # a bend the other way is its mirror image: much the same to drive
        turn = 0.2 if (x[2] > 0) != (y[2] > 0) else 0.0
        return turn + 0.45 * min(1.0, abs(abs(x[2]) - abs(y[2])) / 45.0) + 0.3 * _rel(x[1], y[1])
    if kind == "hill":
        return (0.5 if (x[2] > 0) != (y[2] > 0) else 0.0) + 0.5 * _rel(x[1], y[1])
    return min(1.0, abs(x[1] - y[1]) / 4.0)  # jumps: by the gap


def _feature_tokens(obstacles, jumps):
    out = []
    for o in obstacles:
        if o["kind"] == "drop":
            out.append((o["s0"], "drop", o["side"]))
        elif o["kind"] == "traffic":
            out.append((o["s0"], "traffic", 1 if o["lat"] > 0 else -1))
        else:
            out.append((o["s"], o["kind"], 1 if o["lat"] > 0 else -1))
    for j in jumps:
        out.append((j["lip"], "jump", 0))
    out.sort()
    return out


def _feature_cost(x, y):
    if x[1] != y[1]:
        # a parked car and a barricade are both something standing in a lane to swerve round
        return 0.5 if {x[1], y[1]} == {"parked", "barricade"} else 1.0
    return (0.5 if x[2] != y[2] else 0.0) + 0.3 * min(1.0, abs(x[0] - y[0]) / 200.0)


def _aligned(a, b, cost):
    """1 - (weighted edit distance / length of the longer row)."""
    n, m = len(a), len(b)
    if n == 0 and m == 0:
        return 1.0
    prev = list(range(m + 1))
    for i in range(1, n + 1):
        cur = [float(i)] + [0.0] * m
        for k in range(1, m + 1):
            cur[k] = min(prev[k] + 1.0, cur[k - 1] + 1.0, prev[k - 1] + cost(a[i - 1], b[k - 1]))
        prev = cur
    return 1.0 - prev[m] / max(n, m)


BIN_M = 10.0
TIGHT_RADIUS = 90.0  # metres: a bend tighter than this is a corner to brake for


def _opening_bins(path, obstacles):
    """The opening 10 m at a time: what the road does there ('S' straight, 'R'/'L' a bend,
    'r'/'l' a tight one, 'U'/'D' a climb or a descent, 'J' a jump from its kick ramp to the end
    of its deck) and what stands on it, by kind and side."""
    bins = []
    for k in range(int(OPENING_M / BIN_M)):
        a, b = k * BIN_M, (k + 1) * BIN_M
        mid = (a + b) / 2
        road = "S"
        if any(j["kick"] <= mid <= j["deck_end"] for j in path.jumps):
            road = "J"
        for s0, s1, radius, angle in path.bends:
            if road == "S" and s0 <= mid <= s1:
                road = ("R" if angle > 0 else "L") if radius >= TIGHT_RADIUS else ("r" if angle > 0 else "l")
        if road == "S":
            y0, y1 = path.at(a)[1], path.at(b)[1]
            if abs(y1 - y0) > 0.1:
                road = "U" if y1 > y0 else "D"
        things = set()
        for o in obstacles:
            s0, s1 = o.get("s0", o.get("s")), o.get("s1", o.get("s"))
            if s0 < b and s1 >= a:
                side = o["side"] if o["kind"] == "drop" else (1 if o["lat"] > 0 else -1)
                things.add((KIND_CLASS[o["kind"]], side))
        bins.append((road, frozenset(things)))
    return bins


# what the player swerves round: something standing, something moving, an open edge
KIND_CLASS = {"parked": "stand", "barricade": "stand", "traffic": "moving", "drop": "edge"}


def _bin_weight(x):
    return 0.2 if x[0] == "S" and not x[1] else 1.0  # a bin of plain straight road says little


def _bin_cost(x, y):
    if x[0] == y[0]:
        road = 0.0
    elif x[0] in "RLrl" and y[0] in "RLrl":
        # a bend the other way is its mirror image, the same bend to drive; a tight corner
        # against a sweeping bend is not
        road = (0.1 if x[0].upper() != y[0].upper() else 0.0) + (0.4 if x[0].isupper() != y[0].isupper() else 0.0)
    elif {x[0], y[0]} == {"U", "D"}:
        road = 0.5
    else:
        road = 1.0
    if x[1] == y[1]:
        things = 0.0
    elif x[1] and y[1]:
        things = 0.3 if {k for k, _ in x[1]} == {k for k, _ in y[1]} else 0.7
    else:
        things = 1.0
    return max(_bin_weight(x), _bin_weight(y)) * (0.75 * road + 0.25 * things)


def _opening(a, b):
    """1 - edit distance of the two openings' bins / the weight of the busier opening: a
    stretch that comes 20 m later costs two cheap bins of straight, not a mismatch."""
    n, m = len(a), len(b)
    prev = [0.0]
    for y in b:
        prev.append(prev[-1] + _bin_weight(y))
    for i in range(1, n + 1):
        cur = [prev[0] + _bin_weight(a[i - 1])] + [0.0] * m
        for k in range(1, m + 1):
            cur[k] = min(prev[k] + _bin_weight(a[i - 1]), cur[k - 1] + _bin_weight(b[k - 1]),
                         prev[k - 1] + _bin_cost(a[i - 1], b[k - 1]))
        prev = cur
    norm = max(sum(map(_bin_weight, a)), sum(map(_bin_weight, b)))
    return 1.0 - min(1.0, prev[m] / norm) if norm else 1.0


def profile(segs, path, obstacles):
    """What the comparison reads of a course (built once per course)."""
    return {"road": _road_tokens(segs), "features": _feature_tokens(obstacles, path.jumps),
            "opening": _opening_bins(path, obstacles)}


def parts(p, q):
    road = _aligned(p["road"], q["road"], _road_cost)
    feats = _aligned(p["features"], q["features"], _feature_cost)
    opening = _opening(p["opening"], q["opening"])
    return road, feats, opening


def similarity(p, q):
    road, feats, opening = parts(p, q)
    return W_ROAD * road + W_FEATURES * feats + W_OPENING * opening
