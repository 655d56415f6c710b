#!/usr/bin/env python3
"""Writes the engine's built-in GUI skin into the default data's built-in
resources file: the skin object, its script and its images. Rerun after
changing a look; the objects at the skin's IDs are replaced in place."""

import json
import re
import sys
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent / "Data/Default/orvex default resources.json"


def rgba(r, g, b, a=255):
    return (r, g, b, a)


CLEAR = rgba(0, 0, 0, 0)


def panel(width, height, fill, edge, radius=1, band=None):
    """A rectangle with a one-pixel edge and cut corners; band = (rows, colour)
    paints the top rows (a title bar)."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            cx = min(x, width - 1 - x)
            cy = min(y, height - 1 - y)
            if cx + cy < radius:
                row.append(CLEAR)
            elif cx == 0 or cy == 0 or cx + cy == radius:
                row.append(edge)
            elif band is not None and y < band[0]:
                row.append(band[1])
            else:
                row.append(fill)
        rows.append(row)
    return rows


def line(width, height, colour, horizontal):
    """A groove two pixels thick through the middle, clear elsewhere."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            at = y if horizontal else x
            mid = (height if horizontal else width) // 2
            row.append(colour if mid - 1 <= at <= mid else CLEAR)
        rows.append(row)
    return rows


def knob(size, fill, edge):
    """A round thumb."""
    rows = []
    centre = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d > centre + 0.5:
                row.append(CLEAR)
            elif d > centre - 0.7:
                row.append(edge)
            else:
                row.append(fill)
        rows.append(row)
    return rows


def check_box(fill, edge, mark=None):
    """A 16 x 16 image: a 14-pixel box at the left, clear at the right, with
    a tick when marked."""
    rows = [[CLEAR] * 16 for _ in range(16)]
    box = panel(14, 14, fill, edge)
    for y in range(14):
        for x in range(14):
            rows[y + 1][x] = box[y][x]
    if mark is not None:
        tick = [(3, 7), (4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)]
        for x, y in tick:
            for dy in (0, 1):
                rows[y + dy][x] = mark
    return rows


GREY_EDGE = rgba(150, 156, 170)
images = {
    11001: ("box", panel(8, 8, rgba(36, 40, 50, 210), rgba(110, 116, 130, 230))),
    11002: ("button active", panel(8, 8, rgba(150, 160, 180), rgba(220, 226, 240))),
    11003: ("button hover", panel(8, 8, rgba(104, 112, 128), rgba(190, 196, 210))),
    11004: ("button on hover", panel(8, 8, rgba(80, 128, 200), rgba(190, 214, 250))),
    11005: ("button on", panel(8, 8, rgba(60, 104, 176), rgba(160, 190, 240))),
    11006: ("button", panel(8, 8, rgba(84, 90, 104), GREY_EDGE)),
    11007: ("horizontal scrollbar thumb", panel(8, 8, rgba(130, 138, 156), rgba(190, 196, 210))),
    11008: ("horizontal scrollbar", panel(8, 8, rgba(24, 26, 32, 200), rgba(70, 74, 84, 220))),
    11009: ("horizontalslider", line(8, 8, rgba(150, 156, 170), True)),
    11010: ("slider thumb active", knob(12, rgba(200, 214, 240), rgba(240, 244, 255))),
    11011: ("slider thumb", knob(12, rgba(140, 148, 166), rgba(210, 216, 228))),
    11012: ("slidert humb hover", knob(12, rgba(170, 180, 200), rgba(230, 234, 244))),
    11013: ("toggle active", check_box(rgba(150, 160, 180), rgba(220, 226, 240))),
    11014: ("toggle hover", check_box(rgba(70, 76, 90), rgba(190, 196, 210))),
    11015: ("toggle on hover", check_box(rgba(80, 128, 200), rgba(190, 214, 250), rgba(255, 255, 255))),
    11016: ("toggle on", check_box(rgba(60, 104, 176), rgba(160, 190, 240), rgba(240, 244, 255))),
    11017: ("toggle on active", check_box(rgba(150, 170, 220), rgba(220, 230, 250), rgba(255, 255, 255))),
    11018: ("toggle", check_box(rgba(44, 48, 58), GREY_EDGE)),
    11019: ("vertical scrollbar thumb", panel(8, 8, rgba(130, 138, 156), rgba(190, 196, 210))),
    11020: ("vertical scrollbar", panel(8, 8, rgba(24, 26, 32, 200), rgba(70, 74, 84, 220))),
    11021: ("verticalslider", line(8, 8, rgba(150, 156, 170), False)),
    11022: ("window on", panel(12, 24, rgba(40, 44, 56, 235), rgba(160, 190, 240), 2, (17, rgba(60, 96, 160, 245)))),
    11023: ("window", panel(12, 24, rgba(36, 40, 50, 225), rgba(110, 116, 130), 2, (17, rgba(64, 70, 84, 240)))),
    11024: ("textfield", panel(8, 8, rgba(16, 18, 22, 235), rgba(100, 106, 120))),
    11025: ("textfield on", panel(8, 8, rgba(20, 24, 32, 245), rgba(150, 190, 250))),
    11026: ("textfield hover", panel(8, 8, rgba(20, 22, 28, 240), rgba(150, 156, 170))),
}

TEXT = [0.9, 0.9, 0.92, 1]
BRIGHT = [1, 1, 1, 1]


def look(image, colour=TEXT):
    return {"m_Background": image, "m_TextColor": colour}


def style(name, **fields):
    entry = {"m_Name": name}
    for key, value in fields.items():
        entry["m_" + key] = value
    return entry


button_looks = dict(Normal=look(11006), Hover=look(11003, BRIGHT), Active=look(11002, BRIGHT),
                    OnNormal=look(11005, BRIGHT), OnHover=look(11004, BRIGHT), OnActive=look(11002, BRIGHT))


def button_like(name, margin):
    return style(name, **button_looks, Border=[3, 3, 3, 3], Padding=[6, 6, 3, 3], Margin=margin, Alignment=4,
                 TextClipping=1)


def end_button(name, width, height):
    return style(name, Normal=look(11006), Hover=look(11003), Active=look(11002), Border=[2, 2, 2, 2],
                 FixedWidth=width, FixedHeight=height)


field_looks = dict(Normal=look(11024), Hover=look(11026), Focused=look(11025, BRIGHT), OnNormal=look(11025, BRIGHT))
thumb_looks = dict(Normal=look(11011), Hover=look(11012), Active=look(11010))
skin = {
    "m_Script": 12001,
    "m_Name": "GameSkin",
    "m_Font": 10102,
    "m_BoxStyle": style("box", Normal=look(11001), Border=[3, 3, 3, 3], Padding=[4, 4, 4, 4], Margin=[4, 4, 4, 4],
                        Alignment=1, TextClipping=1),
    "m_ButtonStyle": button_like("button", [4, 4, 4, 4]),
    "m_ToggleStyle": style("toggle", Normal=look(11018), Hover=look(11014), Active=look(11013),
                           OnNormal=look(11016), OnHover=look(11015), OnActive=look(11017), Border=[15, 0, 8, 7],
                           Padding=[18, 2, 1, 1], Margin=[4, 4, 4, 4], Overflow=[0, 0, 0, 0], TextClipping=1),
    "m_LabelStyle": style("label", Normal=look(None), Padding=[2, 2, 2, 2], Margin=[4, 4, 2, 2], WordWrap=True,
                          TextClipping=1),
    "m_TextFieldStyle": style("textfield", **field_looks, Border=[3, 3, 3, 3], Padding=[3, 3, 2, 2],
                              Margin=[4, 4, 4, 4], TextClipping=1),
    "m_TextAreaStyle": style("textarea", **field_looks, Border=[3, 3, 3, 3], Padding=[3, 3, 2, 2],
                             Margin=[4, 4, 4, 4], WordWrap=True, TextClipping=1),
    "m_WindowStyle": style("window", Normal=look(11023), OnNormal=look(11022, BRIGHT), Border=[4, 4, 18, 4],
                           Padding=[6, 6, 20, 6], Margin=[0, 0, 0, 0], Alignment=1, TextClipping=1,
                           ContentOffset=[0, -18]),
    "m_HorizontalSliderStyle": style("horizontalslider", Normal=look(11009), Border=[3, 3, 0, 0],
                                     Padding=[-1, -1, 0, 0], Margin=[4, 4, 4, 4], FixedHeight=12),
    "m_HorizontalSliderThumbStyle": style("horizontalsliderthumb", **thumb_looks, Padding=[6, 6, 0, 0],
                                          FixedWidth=12, FixedHeight=12),
    "m_VerticalSliderStyle": style("verticalslider", Normal=look(11021), Border=[0, 0, 3, 3], Padding=[0, 0, -1, -1],
                                   Margin=[4, 4, 4, 4], FixedWidth=12),
    "m_VerticalSliderThumbStyle": style("verticalsliderthumb", **thumb_looks, Padding=[0, 0, 6, 6], FixedWidth=12,
                                        FixedHeight=12),
    "m_HorizontalScrollbarStyle": style("horizontalscrollbar", Normal=look(11008), Border=[3, 3, 3, 3],
                                        Margin=[4, 4, 1, 4], FixedHeight=10),
    "m_HorizontalScrollbarThumbStyle": style("horizontalscrollbarthumb", Normal=look(11007), Border=[3, 3, 3, 3],
                                             FixedHeight=10),
    "m_HorizontalScrollbarDecreaseStyle": end_button("horizontalscrollbardecrease", 10, 10),
    "m_HorizontalScrollbarIncreaseStyle": end_button("horizontalscrollbarincrease", 10, 10),
    "m_VerticalScrollbarStyle": style("verticalscrollbar", Normal=look(11020), Border=[3, 3, 3, 3],
                                      Margin=[1, 4, 4, 4], FixedWidth=10),
    "m_VerticalScrollbarThumbStyle": style("verticalscrollbarthumb", Normal=look(11019), Border=[3, 3, 3, 3],
                                           FixedWidth=10),
    "m_VerticalScrollbarDecreaseStyle": end_button("verticalscrollbardecrease", 10, 10),
    "m_VerticalScrollbarIncreaseStyle": end_button("verticalscrollbarincrease", 10, 10),
    "m_ScrollViewStyle": style("scrollview", Padding=[1, 1, 1, 1]),
    # Looked up by name: the button bar's ends and middle, the scroll bars'
    # end buttons.
    "m_CustomStyles": [
        button_like("ButtonLeft", [4, 0, 4, 4]),
        button_like("ButtonMid", [0, 0, 4, 4]),
        button_like("ButtonRight", [0, 4, 4, 4]),
        end_button("HorizontalScrollbarLeftButton", 10, 10),
        end_button("HorizontalScrollbarRightButton", 10, 10),
        end_button("VerticalScrollbarUpButton", 10, 10),
        end_button("VerticalScrollbarDownButton", 10, 10),
    ],
    "m_Settings": {"m_DoubleClickSelectsWord": True, "m_TripleClickSelectsLine": True,
                   "m_CursorColor": [1, 1, 1, 1], "m_CursorFlashSpeed": -1,
                   "m_SelectionColor": [0.35, 0.55, 0.9, 1]},
}


def texture_text(object_id, name, rows):
    height = len(rows)
    width = len(rows[0])
    # Pixel rows bottom first.
    lines = [", ".join(str(c) for pixel in row for c in pixel) for row in reversed(rows)]
    data = ",\n          ".join(lines)
    return ('    {\n      "id": %d,\n      "class": "Texture2D",\n      "fields": {\n        "m_Name": "%s",\n'
            '        "m_Width": %d, "m_Height": %d, "m_CompleteImageSize": %d, "m_TextureFormat": 4,\n'
            '        "m_ImageCount": 1, "m_TextureDimension": 2,\n'
            '        "m_TextureSettings": {"m_FilterMode": 0, "m_WrapMode": 1},\n'
            '        "image data": [\n          %s\n        ]\n      }\n    }'
            % (object_id, name, width, height, width * height * 4, data))


def object_text(obj):
    return "    " + json.dumps(obj, indent=2).replace("\n", "\n    ")


def main():
    text = RESOURCES.read_text()
    data = json.loads(text)
    ours = set(images) | {11000, 12001}
    if any(obj["id"] in ours for obj in data["objects"]):
        sys.exit("the skin is already in %s; remove its objects (11000-11026, 12001) first" % RESOURCES)
    pieces = [object_text({"id": 11000, "class": "MonoBehaviour",
                           "script": {"assembly": "OrvexEngine.dll", "namespace": "OrvexEngine", "class": "GUISkin"},
                           "fields": skin}),
              object_text({"id": 12001, "class": "MonoScript",
                           "fields": {"m_Name": "GUISkin", "m_ClassName": "GUISkin", "m_Namespace": "OrvexEngine",
                                      "m_AssemblyName": "OrvexEngine.dll"}})]
    pieces += [texture_text(object_id, name, rows) for object_id, (name, rows) in sorted(images.items())]
    end = re.search(r"\n  \]\n\}\s*$", text)
    RESOURCES.write_text(text[:end.start()] + ",\n" + ",\n".join(pieces) + text[end.start():])


main()
