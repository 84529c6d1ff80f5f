#!/usr/bin/env python3
"""Writes the gameplay scene: content/scenes/FinalScene.json (controller, vehicles, camera,
light, sound, the fifty courses by include, and the controller's per-level arrays) and
content/scenes/parts/finalscene_ui.json (HUD and panels).

    python3 tools/gameplay/build_finalscene.py           # write both files
    python3 tools/gameplay/build_finalscene.py --check   # fail if a committed file is stale

The courses themselves come from content/scenes/parts/courses.json (the course tool): a root
"Courses" with children "Mode{m}Level{n}", each holding "Environment", "VehicleStart",
"CameraStart", "CameraCine" and "CameraCineStart".
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import facts  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCENE = os.path.join(ROOT, "content", "scenes", "FinalScene.json")
UI = os.path.join(ROOT, "content", "scenes", "parts", "finalscene_ui.json")

TRIAL = facts.TRIAL  # the trial-car panel's vehicles

NAVY = "#0c1428"
PANEL = "#0c1428e0"
CARD = "#16223ef2"
BLUE = "#1f73f2"
GOLD = "#ffc531"
RED = "#e8454a"
GREY = "#2a3552"
WHITE = "#ffffff"
MUTED = "#8b96b0"

# What a checkpoint does: the respawn button (or R) goes back to it; a crash still ends the level.
TIP = "Tip: \u21ba or R takes you back to the last checkpoint. A crash ends the level."

# Skyboxes by index: mode 1 uses [4] (day) ... mode 5 uses [0] (night).
SKYBOXES = ["sky_night", "sky_snow", "sky_storm", "sky_evening", "sky_day"]
GROUND_TEXTURES = ["tex_rock", "tex_mud", "tex_snow"]  # [1] mode 3, [2] mode 4


# ---------------------------------------------------------------- UI helpers

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    if stretch:
        r = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    else:
        r = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
             "anchoredPosition": [round(v, 1) for v in pos], "sizeDelta": [round(v, 1) for v in size]}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def image(color, sprite="rounded", radius=28, raycast=False, **extra):
    i = {"type": "Image", "color": color}
    if sprite:
        i["sprite"] = sprite
        if sprite == "rounded":
            i["cornerRadius"] = radius
    if raycast:
        i["raycastTarget"] = True
    i.update(extra)
    return i


def text(value, size=44, color=WHITE, align=None, bold=None):
    t = {"type": "Text", "text": value, "fontSize": size, "color": color}
    if align:
        t["alignment"] = align
    if bold is not None:
        t["bold"] = bold
    return t


def label(name, value, size=44, color=WHITE, pos=(0, 0), box=(600, 80), anchor=(0.5, 0.5), align=None, active=True):
    o = {"name": name, "components": [rect(anchor, pos, box), text(value, size, color, align)]}
    if not active:
        o["active"] = False
    return o


def call(op, arg=None):
    b = {"target": "GameManager", "call": "GamePlayManager." + op}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, caption, op, arg=None, pos=(0, 0), size=(520, 130), color=BLUE, anchor=(0.5, 0.5), pivot=None,
           caption_color=WHITE, caption_size=52, children=(), binding=None):
    kids = []
    if caption:
        kids.append({"name": "Label", "components": [rect(stretch=True), text(caption, caption_size, caption_color)]})
    kids.extend(children)
    return {"name": name,
            "components": [rect(anchor, pos, size, pivot), image(color, raycast=True),
                           {"type": "Button", "onClick": [binding or call(op, arg)]}],
            "children": kids}


def backdrop():
    return [rect(stretch=True), image("#000000a0", sprite="", raycast=True)]


# The canvas keeps its landscape reference (1920 x 1080) on a portrait screen, where it is
# scaled to the screen's width: 720 / 1920 of a 720 x 1280 screen against 720 / 1080 on its
# side. A panel is sized from the short side in both, so it is scaled up by the ratio there.
PORTRAIT_PANEL_SCALE = round(1920 / 1080, 3)

# The rectangle ad of the panels takes the bottom-left corner, 600 x 500 here in landscape:
# the cards stand centred in the width right of it.
BESIDE_RECTANGLE = 300


def card(name, size, children, pos=(0, 0), portrait_pos=None):
    comps = [rect((0.5, 0.5), pos, size)]
    if portrait_pos is not None:
        p = portrait(portrait_pos)
        p["scale"] = PORTRAIT_PANEL_SCALE
        comps.append(p)
    return {"name": name, "components": comps + [image(CARD, radius=40)], "children": children}


def tick(name):
    # The "on" mark of a toggle: a gold disc with a check mark; active means on.
    return {"name": name, "components": [rect((1, 0.5), (-60, 0), (72, 72)), image(GOLD, sprite="circle")],
            "children": [{"name": "Check", "components": [rect(stretch=True), text("\u2713", 36, NAVY)]}]}


def toggle(name, caption, op, pos):
    return {"name": name,
            "components": [rect((0.5, 0.5), pos, (400, 120)), image(GREY, raycast=True),
                           {"type": "Button", "onClick": [call(op)]}],
            "children": [{"name": "Label", "components": [rect((0, 0.5), (150, 0), (260, 100)), text(caption, 44)]},
                         tick("Tick")]}


def portrait(pos=None, anchor=None, size=None):
    # The place on portrait screens (PortraitRect); unset members keep the landscape rect.
    p = {"type": "PortraitRect"}
    if anchor:
        p["anchorMin"] = list(anchor)
        p["anchorMax"] = list(anchor)
    if pos is not None:
        p["anchoredPosition"] = [round(v, 1) for v in pos]
    if size:
        p["sizeDelta"] = [round(v, 1) for v in size]
    return p


def coin(pos, size=64, anchor=(0, 0.5)):
    return {"name": "Coin", "components": [rect(anchor, pos, (size, size)), image(GOLD, sprite="coin")]}


def vehicle_table():
    try:
        with open(os.path.join(ROOT, "content", "vehicles.json"), encoding="utf-8") as f:
            return json.load(f).get("vehicles", [])
    except (OSError, ValueError):
        return []


def car_picture(vehicle):
    # A side view made of panels in the colours the 3D model is built from: body in the paint,
    # tinted glass under a roof in the roof colour (the paint when the build names none),
    # wheels, the stripe, and the red and blue light bar where the model has one. Proportions
    # follow the vehicle's build.
    build = vehicle.get("build", {})
    paint = build.get("paint", "#e8454a")
    roof = build.get("roof", paint)
    glass = build.get("glass", "#1a2433")
    stripe = build.get("stripe")
    police = build.get("lightBar", vehicle.get("police", False))
    length = build.get("length", 4.4)
    scale = 230 / max(length, 3.5)  # picture pixels per metre
    body_w = length * scale
    body_h = max(40, build.get("height", 1.4) * scale * 0.55)
    cab_w = body_w * (0.3 + build.get("cabinLength", 0.35))
    cab_x = build.get("cabinOffset", -0.1) * body_w * 0.5
    wheel = max(40, build.get("wheelRadius", 0.33) * 2 * scale)
    axle = build.get("wheelbase", 2.7) * scale / 2
    kids = [
        {"name": "Cabin", "components": [rect((0.5, 0.5), (cab_x, body_h * 0.5 + 14), (cab_w, 44)), image(glass, radius=16)]},
        {"name": "Roof", "components": [rect((0.5, 0.5), (cab_x, body_h * 0.5 + 34), (cab_w + 4, 10)), image(roof, radius=5)]},
        {"name": "Body", "components": [rect((0.5, 0.5), (0, 0), (body_w, body_h)), image(paint, radius=18)]},
    ]
    if stripe:
        kids.append({"name": "Stripe", "components": [rect((0.5, 0.5), (0, -2), (body_w, 12)), image(stripe, radius=6)]})
    if police:
        kids.append({"name": "LightRed", "components": [rect((0.5, 0.5), (cab_x - 14, body_h * 0.5 + 45), (28, 12)), image("#ff1a14", radius=6)]})
        kids.append({"name": "LightBlue", "components": [rect((0.5, 0.5), (cab_x + 14, body_h * 0.5 + 45), (28, 12)), image("#2659ff", radius=6)]})
    for name, x in (("WheelRear", -axle), ("WheelFront", axle)):
        kids.append({"name": name, "components": [rect((0.5, 0.5), (x, -body_h * 0.5), (wheel, wheel)), image("#111622", sprite="circle")],
                     "children": [{"name": "Rim", "components": [rect((0.5, 0.5), (0, 0), (wheel * 0.45, wheel * 0.45)),
                                                                 image("#c9d1e0", sprite="circle")]}]})
    return {"name": "Picture", "components": [rect((0.5, 0.5), (0, 40), (260, 160))], "children": kids}


# ---------------------------------------------------------------- HUD and panels

def hud():
    # The play banner takes the top-left corner (640 x 100 here in landscape, 320 x 50 screen
    # pixels on a 540 wide portrait screen): the level and cash badges sit right of it in
    # landscape, below it and the driving hint in portrait.
    top = [
        {"name": "LevelBadge", "components": [rect((0, 1), (672, -32), (300, 110), (0, 1)), portrait((32, -290)), image(PANEL)],
         "children": [label("LevelLabel", "Level : 1", 50, box=(280, 80))]},
        {"name": "CashBadge", "components": [rect((0, 1), (984, -32), (276, 110), (0, 1)), portrait((344, -290)), image(PANEL)],
         "children": [coin((44, 0), 56), label("CashLabel", "0", 52, GOLD, pos=(40, 0), box=(180, 80))]},
        button("PauseButton", None, "Pause", anchor=(1, 1), pos=(-32, -32), size=(130, 130), pivot=(1, 1),
               children=[{"name": "BarLeft", "components": [rect((0.5, 0.5), (-18, 0), (22, 64)), image(WHITE, radius=6)]},
                         {"name": "BarRight", "components": [rect((0.5, 0.5), (18, 0), (22, 64)), image(WHITE, radius=6)]}]),
        {"name": "RespawnButton",
         "components": [rect((1, 1), (-186, -32), (130, 130), (1, 1)), image(BLUE, raycast=True),
                        {"type": "Button", "onClick": [call("respawnCar")]}],
         "children": [{"name": "Icon", "components": [rect(stretch=True), text("\u21ba", 84)]}]},
        button("TrialButton", "TRY CARS", "unlockCarGamePlay", 20, anchor=(1, 1), pos=(-340, -32), size=(300, 130),
               pivot=(1, 1), color=GOLD, caption_color=NAVY, caption_size=44),
        # The level clock: under the buttons of the top-right corner (no ad goes there), right of
        # the level and cash badges in portrait.
        {"name": "ClockBadge", "components": [rect((1, 1), (-32, -186), (300, 100), (1, 1)), portrait((-32, -290)), image(PANEL)],
         "children": [label("ClockText", "0:00.00", 50, WHITE, box=(280, 80))]},
        # How far the run has got: a bar with the checkpoints marked and the distance to go,
        # under the banner's corner.
        {"name": "Progress",
         "components": [rect((0, 1), (32, -280), (600, 110), (0, 1)), portrait((32, -420)), image(PANEL),
                        {"type": "CourseProgress", "fill": "Canvas/HUD/Progress/Track/Fill", "track": "Canvas/HUD/Progress/Track",
                         "toGoText": "Canvas/HUD/Progress/ToGo", "crashText": "Canvas/FailPanel/Card/Subtitle"}],
         "children": [
             {"name": "ToGo", "components": [rect((0, 1), (0, -8), (-48, 50), (0.5, 1)) | {"anchorMax": [1, 1]}, text("", 36)]},
             {"name": "Track", "components": [rect((0, 0), (0, 22), (-48, 18), (0.5, 0)) | {"anchorMax": [1, 0]}, image(GREY, radius=9)],
              "children": [{"name": "Fill", "components": [rect(stretch=True), image(GOLD, radius=9, fillMethod=1, fillAmount=0)]}]},
         ]},
    ]
    speedo = {"name": "Speedometer", "components": [rect((0.5, 0), (0, 32), (440, 170), (0.5, 0)), image(PANEL, radius=36)],
              "children": [
                  {"name": "DialBack", "components": [rect((0.5, 0), (0, 22), (380, 18), (0.5, 0)), image(GREY, radius=9)]},
                  {"name": "SpeedDial", "components": [rect((0.5, 0), (0, 22), (380, 18), (0.5, 0)),
                                                       image(GOLD, radius=9, fillMethod=1, fillAmount=0)]},
                  label("SpeedText", "0", 84, WHITE, pos=(-70, 20), box=(200, 100), align="right"),
                  label("Kmh", "km/h", 30, MUTED, pos=(92, 0), box=(100, 40), align="left"),
                  {"name": "GearBadge", "components": [rect((0.5, 0.5), (170, 36), (72, 72)), image(BLUE, sprite="circle")],
                   "children": [label("GearText", "N", 44, WHITE, box=(72, 72))]},
              ]}
    hint = {"name": "ControlsHint", "components": [rect((0.5, 1), (0, -180), (1300, 180), (0.5, 1))],
            "children": [
                {"name": "HintText", "components": [rect((0.5, 1), (0, 0), (1300, 80), (0.5, 1)), image(PANEL, radius=30),
                                                    text("Hold \u2191 or W to drive, \u2190 \u2192 to steer", 42)]},
                # A caption, not a button: it does nothing, so it takes no press and no focus (its
                # Button stays, switched off, for the "disablecarbtn" zone to act on).
                {"name": "HintButton",
                 "components": [rect((0.5, 0), (0, 0), (400, 90), (0.5, 0)),
                                {"type": "Button", "enabled": False, "navigable": False,
                                 "onClick": [call("hidegameplaytextbutton")]},
                                {"type": "Animator", "states": ["Pulse"], "state": "Pulse"}],
                 "children": [{"name": "Label", "components": [rect(stretch=True), dict(text("DRIVE!", 64, GOLD, bold=True), shadow=True)]}]},
            ]}
    return {"name": "HUD",
            "components": [rect(stretch=True),
                           {"type": "GameplayHud", "speedText": "Canvas/HUD/Speedometer/SpeedText",
                            "gearText": "Canvas/HUD/Speedometer/GearBadge/GearText",
                            "speedDial": "Canvas/HUD/Speedometer/SpeedDial",
                            "hintText": "Canvas/HUD/ControlsHint/HintText",
                            "hintPanel": "Canvas/HUD/ControlsHint",
                            "rewardText": "Canvas/CompletePanel/Card/Reward/Amount"},
                           {"type": "LevelClock", "clockText": "Canvas/HUD/ClockBadge/ClockText",
                            "timeText": "Canvas/CompletePanel/Card/Times/Time",
                            "bestText": "Canvas/CompletePanel/Card/Times/Best",
                            "recordBadge": "Canvas/CompletePanel/Card/Record",
                            "stars": [f"Canvas/CompletePanel/Card/Stars/Star{k}" for k in range(1, 4)]},
                           {"type": "GhostCar"}],
            "children": top + [speedo, hint]}


def first_focus(path):
    # The panel's keyboard and gamepad focus starts on this button (driving has none).
    return {"type": "UiNavigation", "firstSelected": path}


def pause_panel():
    # The card stands right of the rectangle ad, the promotion row inside it at the bottom; in
    # portrait the card stands above the ad.
    return {"name": "PausePanel", "active": False, "components": backdrop() + [first_focus("Canvas/PausePanel/Card/ResumeButton")],
            "children": [
        card("Card", (980, 1000), pos=(BESIDE_RECTANGLE, 0), portrait_pos=(0, 150), children=[
            label("Title", "PAUSED", 88, WHITE, pos=(0, 400), box=(800, 120)),
            button("ResumeButton", "RESUME", "Resume", pos=(0, 250)),
            button("RestartButton", "RESTART", "Restart", pos=(0, 100), color=GREY),
            button("HomeButton", "MAIN MENU", "mainMenu", pos=(0, -50), color=GREY),
            toggle("SoundToggle", "SOUND", "Soundbtnclick", (-220, -210)),
            toggle("MusicToggle", "MUSIC", "Musicbtnclick", (220, -210)),
            {"name": "MoreGames", "components": [rect((0.5, 0.5), (0, -385), (940, 100))], "children": [
                button("PromoA", "HIGHWAY PURSUIT", "openPromoLinkA", pos=(-316, 0), size=(306, 100), color=GREY, caption_size=24),
                button("PromoB", "PRISON BUS", "openPromoLinkB", pos=(0, 0), size=(306, 100), color=GREY, caption_size=24),
                button("PromoTowTruck", "TOW TRUCK", "adsbtnClicked", "towtruck", pos=(316, 0), size=(306, 100), color=GREY,
                       caption_size=24),
            ]},
        ]),
    ]}


def complete_panel():
    # The outcome rectangle takes the bottom-left corner: the card stands right of it.
    return {"name": "CompletePanel", "active": False, "components": backdrop() + [first_focus("Canvas/CompletePanel/Card/NextButton")],
            "children": [
        # The stars earned (grey where missed; the level clock lights them one by one), the run's
        # time beside the level's best, and a badge when the best was beaten.
        card("Card", (980, 880), pos=(BESIDE_RECTANGLE, 0), portrait_pos=(0, 150), children=[
            label("Title", "LEVEL COMPLETE!", 84, GOLD, pos=(0, 330), box=(900, 120)),
            {"name": "Stars", "components": [rect((0.5, 0.5), (0, 200), (420, 120))], "children": [
                {"name": f"Star{k}", "components": [rect((0.5, 0.5), ((k - 2) * 130, 0), (110, 110)), image(GOLD, sprite="star")]}
                for k in range(1, 4)]},
            {"name": "Record", "active": False,
             "components": [rect((0.5, 0.5), (330, 200), (260, 70)), image(RED, radius=20)],
             "children": [label("Label", "NEW RECORD", 26, WHITE, box=(240, 60))]},
            {"name": "Times", "components": [rect((0.5, 0.5), (0, 95), (900, 70))], "children": [
                label("Time", "TIME 0:00.00", 46, WHITE, pos=(-215, 0), box=(420, 70)),
                label("Best", "BEST 0:00.00", 46, MUTED, pos=(215, 0), box=(420, 70))]},
            {"name": "Reward", "components": [rect((0.5, 0.5), (0, 15), (600, 70))], "children": [
                coin((210, 0), 56), label("Amount", "+0", 56, GOLD, pos=(90, 0), box=(300, 70), align="left")]},
            button("NextButton", "NEXT LEVEL", "Next", pos=(0, -120), color=GOLD, caption_color=NAVY),
            button("RestartButton", "REPLAY", "Restart", pos=(-140, -300), size=(240, 120), color=GREY, caption_size=44),
            button("HomeButton", "HOME", "mainMenu", pos=(140, -300), size=(240, 120), color=GREY, caption_size=44),
        ]),
    ]}


def fail_panel():
    return {"name": "FailPanel", "active": False, "components": backdrop() + [first_focus("Canvas/FailPanel/Card/RestartButton")],
            "children": [
        card("Card", (980, 640), pos=(BESIDE_RECTANGLE, 0), portrait_pos=(0, 150), children=[
            label("Title", "CRASHED!", 96, RED, pos=(0, 210), box=(900, 130)),
            label("Subtitle", "Mind the barricades, traffic and drops.", 40, MUTED, pos=(0, 100), box=(900, 60)),
            button("RestartButton", "TRY AGAIN", "Restart", pos=(0, -40), color=BLUE),
            button("HomeButton", "MAIN MENU", "mainMenu", pos=(0, -200), color=GREY),
        ]),
    ]}


def trial_panel():
    table = vehicle_table()
    cards = []
    for k, idx in enumerate(TRIAL):
        col, row = k % 3, k // 3
        cards.append({
            "name": f"Trial{idx}",
            "components": [rect((0.5, 0.5), ((col - 1) * 420, 130 - row * 330), (380, 300)), image(GREY, raycast=True),
                           {"type": "Button", "onClick": [call("unlockCarGamePlay", idx)]}],
            "children": [
                car_picture(table[idx] if idx < len(table) else {}),
                {"name": "Name", "components": [rect((0.5, 0), (0, 70), (360, 60), (0.5, 0)),
                                                {"type": "Text", "fontSize": 38, "color": WHITE,
                                                 "text": {"$data": "vehicles.json", "pointer": f"/vehicles/{idx}/name"}}]},
                {"name": "Watch", "components": [rect((0.5, 0), (0, 16), (300, 50), (0.5, 0)), image(GOLD, radius=25)],
                 "children": [label("Label", "\u25b6 WATCH VIDEO", 27, NAVY, box=(260, 50))]},
            ]})
    return {"name": "TrialCarsPanel", "active": False,
            "components": backdrop() + [first_focus(f"Canvas/TrialCarsPanel/Card/Cars/Trial{TRIAL[0]}")], "children": [
        card("Card", (1400, 960), [
            # Clear of the play banner in the top-left corner.
            label("Title", "TRY A VEHICLE", 80, WHITE, pos=(0, 380), box=(1000, 110)),
            label("Subtitle", "Watch a video and drive it for the rest of this level", 38, MUTED, pos=(0, 305), box=(1200, 60)),
            {"name": "Cars", "components": [rect((0.5, 0.5), (0, -40), (1300, 680))], "children": cards},
            button("CloseButton", "\u2715", "unlockCarGamePlay", 21, anchor=(1, 1), pos=(-24, -24), size=(100, 100),
                   pivot=(1, 1), color=RED, caption_size=56),
        ]),
    ]}


def loading_panel():
    return {"name": "LoadingPanel", "active": False,
            "components": [rect(stretch=True), image(NAVY, sprite=""),
                           {"type": "LoadNextScene", "loadingShow": "Canvas/LoadingPanel/Percent",
                            "showloadingbar": "Canvas/LoadingPanel/Bar"}],
            "children": [
                # Clear of the rectangle ad in the bottom-left corner.
                label("Title", "LOADING", 84, WHITE, pos=(0, 260), box=(900, 120)),
                label("Tip", TIP, 38, MUTED, pos=(0, 160), box=(1700, 60)),
                # The bar only shows the count: a tap on it moves nothing.
                {"name": "Bar", "components": [rect((0.5, 0.5), (0, 60), (1100, 40)), image(GREY, radius=20),
                                               {"type": "Slider", "minValue": 0, "maxValue": 100, "wholeNumbers": True},
                                               {"type": "CanvasGroup", "interactable": False}]},
                label("Percent", "0%", 52, GOLD, pos=(0, -30), box=(400, 80)),
            ]}


def driving_controls():
    # The vehicle package's on-screen steering, pedals and boost (hidden while a gamepad is used).
    return {"name": "DrivingControls", "components": [rect(stretch=True), {"type": "TouchDrivingControls"}]}


def flash():
    return {"name": "CameraFlash", "active": False,
            # Over the whole screen for a moment, but the pedals and buttons under it stay usable.
            "components": [rect(stretch=True), image("#ffffffd0", sprite=""),
                           {"type": "Animator", "states": ["Flash"]},
                           {"type": "CanvasGroup", "blocksRaycasts": False}]}


def hit_flash():
    # The red of a crash, over everything but the panels; presses go through.
    return {"name": "HitFlash", "active": False,
            "components": [rect(stretch=True), image("#ff2a1f8c", sprite=""), {"type": "HitFlash"},
                           {"type": "CanvasGroup", "blocksRaycasts": False}]}


def cash_toast():
    # Every move of the cash (the level's reward, a mode's bonus), counted up for a moment over
    # the panels, clear of the HUD clock, the course progress and the cards: in landscape left of
    # the card, under the progress bar; in portrait under the clock, above the card.
    return {"name": "CashToast", "active": False,
            "components": [rect((0, 1), (200, -445), (280, 90)), portrait((-172, -450), anchor=(1, 1)), image("#0c1428e6", radius=45),
                           {"type": "CanvasGroup", "blocksRaycasts": False}],
            "children": [
                {"name": "Coin", "components": [rect((0, 0.5), (50, 0), (56, 56)), image(GOLD, sprite="coin")]},
                {"name": "Amount", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                   "anchoredPosition": [40, 0], "sizeDelta": [-110, 0]},
                                                  {"type": "Text", "text": "+0", "fontSize": 46, "color": GOLD}]},
            ]}


def ui_doc():
    # While a level is driven the arrows steer and Return presses nothing: no focus, until a
    # panel with its own rule (pause, completion, failure, trial cars) is open.
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 10}, {"type": "UiNavigation", "focusMoves": False}],
              "children": [hud(), driving_controls(), flash(), hit_flash(), pause_panel(), complete_panel(), fail_panel(), trial_panel(), cash_toast(), loading_panel()]}
    return {"comment": "Written by tools/gameplay/build_finalscene.py: the gameplay HUD and panels.", "objects": [canvas]}


# ---------------------------------------------------------------- the scene

def course_paths(leaf=None):
    out = {}
    for m in facts.MODES:
        out[m] = [f"Courses/Mode{m}Level{n}" + (f"/{leaf}" if leaf else "") for n in facts.LEVELS]
    return out


def manager():
    c = {
        "type": "GamePlayManager",
        "btnClick": "Audio/Click",
        "rainsnownothing": ["Weather/Rain", "Weather/Snow"],
        "skyBoxs": SKYBOXES,
        "mountainsMatChange": GROUND_TEXTURES,
        "mountainsMat": [],
        "directionalLightSettings": "Sun",
        "_camera": "MainCamera",
        "_cars": {"$data": "vehicles.json", "pointer": "/vehicles", "each": "Cars/Car${index}"},
        "levelFailPanel": "Canvas/FailPanel",
        "levelPausePanel": "Canvas/PausePanel",
        "LevelCompletePanel": "Canvas/CompletePanel",
        "loadingPanel": "Canvas/LoadingPanel",
        "cameraFlash": "Canvas/CameraFlash",
        "respawnButton": "Canvas/HUD/RespawnButton",
        "currentLevel": 1,
        "carIndex": 0,
        "gameplayCarsPanel": "Canvas/TrialCarsPanel",
        "soundAudioSource": "Audio/Ambience",
        "musicAudioSource": "Audio/Music",
        "musictick": "Canvas/PausePanel/Card/MusicToggle/Tick",
        "soundtick": "Canvas/PausePanel/Card/SoundToggle/Tick",
        "gamePlayText": "Canvas/HUD/ControlsHint/HintText",
        "gamePlayButton": "Canvas/HUD/ControlsHint/HintButton",
        "currentLevelNumber": "Canvas/HUD/LevelBadge/LevelLabel",
        "totalcoinsonlevelwin": "Canvas/HUD/CashBadge/CashLabel",
    }
    roots, starts, cams = course_paths(), course_paths("VehicleStart"), course_paths("CameraStart")
    for m in facts.MODES:
        c[f"mode{m}levels"] = roots[m]
    for m in facts.MODES:
        c[f"_positionInEachLevelMode{m}"] = starts[m]
    for m in facts.MODES:
        c[f"_cameraPositionMode{m}"] = cams[m]
    return {"name": "GameManager", "components": [c]}


def cars():
    car = {
        "name": "Car${n}", "active": False,
        "components": [
            {"type": "VehicleController", "vehicleIndex": "${n}"},
            {"type": "Rigidbody", "mass": 1200, "drag": 0.0, "angularDrag": 0.05},
            {"type": "BoxCollider", "center": [0, 0.8, 0], "size": [1.9, 1.3, 4.4]},
            {"type": "CompleteFail", "career": "GameManager", "cameraitself": "MainCamera",
             "comment": "cameraPos and cameraPosStart are pointed at the playing course's CameraCine poses at level start"},
            {"type": "AudioSource", "clip": "chime", "volume": 0.9},
            {"type": "CrashFeedback", "flash": "Canvas/HitFlash", "crunch": "Audio/Crash"},
        ]}
    return {"name": "Cars", "children": [{"repeat": {"var": "n", "over": {"$data": "vehicles.json", "pointer": "/vehicles"}}, "object": car}]}


def scene_doc(weather_particles):
    def weather(name, preset):
        comps = [{"type": "ParticleSystem", "preset": preset, "followCamera": 1}] if weather_particles else []
        return {"name": name, "active": False, "components": comps}

    objects = [
        {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skyboxMaterial": "sky_day"}]},
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "MainCamera", "tag": "MainCamera", "position": [0, 3.4, 2.5], "components": [
            {"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 1500},
            {"type": "ChaseCamera"}]},
        {"name": "Weather", "children": [weather("Rain", "rain"), weather("Snow", "snow")]},
        {"name": "Audio", "children": [
            {"name": "Click", "components": [{"type": "AudioSource", "clip": "click", "volume": 0.8}]},
            {"name": "Ambience", "components": [{"type": "AudioSource", "clip": "ambient_wind", "loop": True,
                                                 "playOnAwake": True, "volume": 0.35}]},
            {"name": "Music", "components": [{"type": "AudioSource", "clip": "music_play", "loop": True,
                                              "playOnAwake": True, "isMusic": True, "volume": 0.5}]},
            {"name": "Crash", "components": [{"type": "AudioSource", "clip": "crunch", "volume": 1.0}]},
            {"name": "Coin", "components": [{"type": "AudioSource", "clip": "coin", "volume": 0.8}]},
        ]},
        # Hot sparks thrown from the tail of the driven car while it boosts.
        {"name": "BoostFlame", "components": ([{"type": "ParticleSystem", "preset": "sparks", "burst": 0, "rate": 220, "lifetime": 0.3,
                                                "speed": 2.5, "size": 0.16, "area": [0.5, 0.15, 0.1], "emitting": False,
                                                "color": [1.0, 0.85, 0.6, 1.0]}] if weather_particles else [])
                                             + [{"type": "BoostFlame", **({"flame": "BoostFlame"} if weather_particles else {})}]},
        manager(),
        {"name": "CashToasts", "components": [{"type": "CashToast", "toast": "Canvas/CashToast", "amountText": "Canvas/CashToast/Amount",
                                               "coin": "Audio/Coin"}]},
        cars(),
        {"include": "scenes/parts/courses.json"},
        {"include": "scenes/parts/finalscene_ui.json"},
    ]
    return {"comment": "Written by tools/gameplay/build_finalscene.py. Every level of every mode lives in this one "
                       "scene: the controller activates one course and one vehicle at the start.",
            "objects": objects}


def serialise(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--no-particles", action="store_true", help="plain weather objects (no ParticleSystem)")
    args = ap.parse_args()
    outputs = {SCENE: serialise(scene_doc(not args.no_particles)), UI: serialise(ui_doc())}
    stale = []
    for path, body in outputs.items():
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != body:
                        stale.append(path)
            except OSError:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)
    if stale:
        print("stale: " + ", ".join(os.path.relpath(p, ROOT) for p in stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
