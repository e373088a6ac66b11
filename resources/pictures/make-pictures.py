#!/usr/bin/env python3
"""Draws Korvane's built-in pictures as SVG files beside this script.

Every picture is composed from the few shapes below (card, key, folder, badges ...) in one flat
style: mid-tone fills with a darker outline, so each reads on light and dark themes, on a 32-unit
grid whose strokes land near whole pixels at 16 and 32 pixels. Change a shape here and run the
script again rather than editing the SVG files by hand.
"""
import math
import os
import sys

OUT = os.path.dirname(os.path.abspath(__file__))

# Palettes: the built-in pictures, and the two skins shipped in skins/. Mid-tone fills with darker
# outlines read on light and dark backgrounds; the dark skin turns that round (light outlines on
# deeper fills) for dark surfaces. WALL_* colour the icon bar's left bar, BACK_* its content area.
PALETTES = {
    "builtin": dict(
        PAPER="#f7f9fb", PAPER_S="#53616f", PAPER_FOLD="#dfe5eb", LINE="#9aa8b6",
        BLUE="#3d7fc9", BLUE_L="#6aa3e0", BLUE_S="#1f4f86",
        GOLD="#f2b01e", GOLD_S="#9a6b00",
        FOLD_B="#e3a136", FOLD_F="#f6c453", FOLD_S="#a06a14",
        GREEN="#3aa655", GREEN_S="#1d6631", RED="#e0483e", RED_S="#962018",
        GREY="#9aa6b2", GREY_S="#4d5965", GREY_L="#b8c2cc", WHITE="#ffffff",
        WALL_A="#2f6096", WALL_B="#234a75", BACK_A="#f4f7fb", BACK_B="#dfe7f0"),
    "light": dict(
        PAPER="#ffffff", PAPER_S="#4a5866", PAPER_FOLD="#e4f2f0", LINE="#8fc9c2",
        BLUE="#17a398", BLUE_L="#6fd0c6", BLUE_S="#0b5f58",
        GOLD="#ff8f5e", GOLD_S="#b0461c",
        FOLD_B="#8f7fe0", FOLD_F="#c2b7f5", FOLD_S="#4f3fa6",
        GREEN="#43b05c", GREEN_S="#1f6b30", RED="#ef5a6f", RED_S="#a3223a",
        GREY="#a9b4bf", GREY_S="#56636f", GREY_L="#cdd5dc", WHITE="#ffffff",
        WALL_A="#2aa198", WALL_B="#1b7a73", BACK_A="#fbfdfc", BACK_B="#e3f3f0"),
    "dark": dict(
        PAPER="#2e3744", PAPER_S="#d5deea", PAPER_FOLD="#465366", LINE="#8796a8",
        BLUE="#3b6fb8", BLUE_L="#27446e", BLUE_S="#a9cbff",
        GOLD="#e0a526", GOLD_S="#ffe29a",
        FOLD_B="#b07a1c", FOLD_F="#d49a2c", FOLD_S="#ffd98a",
        GREEN="#2f8f48", GREEN_S="#a8f0b8", RED="#c9403a", RED_S="#ffb3ad",
        GREY="#5c6875", GREY_S="#d0d8e0", GREY_L="#7b8794", WHITE="#ffffff",
        WALL_A="#1c2129", WALL_B="#12151b", BACK_A="#252b34", BACK_B="#181c22"),
}

def use_palette(name):
    globals().update(PALETTES[name])

use_palette("builtin")

def svg(body, w=32, h=32, vb="0 0 32 32", extra=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}"{extra}>\n'
            + body + "</svg>\n")

def doc(x=5.5, y=2.5, w=20, h=27, lines=True, fold=6.5):
    r = x + w; b = y + h
    s = (f'<path d="M{x} {y}H{r-fold}L{r} {y+fold}V{b}H{x}Z" fill="{PAPER}" stroke="{PAPER_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
         f'<path d="M{r-fold} {y}V{y+fold}H{r}" fill="{PAPER_FOLD}" stroke="{PAPER_S}" stroke-width="1.5" stroke-linejoin="round"/>\n')
    if lines:
        for ly in (y + 8.5, y + 12.5):
            s += f'<path d="M{x+3.5} {ly}H{r-4}" stroke="{LINE}" stroke-width="2" stroke-linecap="round"/>\n'
    return s

def key(cx=11.5, cy=23):
    return (f'<path d="M{cx+2.5} {cy-1.3}H{cx+12}V{cy+1.3}H{cx+10.3}V{cy+3.8}H{cx+8.3}V{cy+1.3}H{cx+7}V{cy+3}H{cx+5.2}V{cy+1.3}H{cx+2.5}Z" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1.2" stroke-linejoin="round"/>\n'
            f'<circle cx="{cx}" cy="{cy}" r="4" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1.4"/>\n'
            f'<circle cx="{cx-0.6}" cy="{cy}" r="1.3" fill="{GOLD_S}"/>\n')

def record():
    return doc() + key()

def group():
    return (f'<rect x="5" y="11" width="22" height="17.5" rx="1.5" fill="{BLUE_L}" stroke="{BLUE_S}" stroke-width="1.5"/>\n'
            f'<rect x="3" y="5.5" width="26" height="7" rx="1.5" fill="{BLUE}" stroke="{BLUE_S}" stroke-width="1.5"/>\n'
            f'<rect x="11.5" y="16" width="9" height="3.5" rx="1.5" fill="{BLUE_S}"/>\n')

def folder():
    return (f'<path d="M3 8.5V6.5Q3 5 4.5 5H11.5L14 7.5H27.5Q29 7.5 29 9V12H3Z" fill="{FOLD_B}" stroke="{FOLD_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<rect x="3" y="10.5" width="26" height="17.5" rx="1.8" fill="{FOLD_F}" stroke="{FOLD_S}" stroke-width="1.5"/>\n')

def open_folder():
    return (f'<path d="M3 27V6.5Q3 5 4.5 5H11.5L14 7.5H25.5Q27 7.5 27 9V13" fill="{FOLD_B}" stroke="{FOLD_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<path d="M3 27.5L7.5 13.5H30.5L26 27.5Z" fill="{FOLD_F}" stroke="{FOLD_S}" stroke-width="1.5" stroke-linejoin="round"/>\n')

def trash():
    return (f'<path d="M8 10.5H24L22.5 28.5H9.5Z" fill="{GREY}" stroke="{GREY_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<path d="M12.5 14V25.5M16 14V25.5M19.5 14V25.5" stroke="{GREY_S}" stroke-width="1.5" stroke-linecap="round"/>\n'
            f'<rect x="12.5" y="3.5" width="7" height="3.5" rx="1" fill="none" stroke="{GREY_S}" stroke-width="1.5"/>\n'
            f'<rect x="5.5" y="6.5" width="21" height="4" rx="1.2" fill="{GREY_L}" stroke="{GREY_S}" stroke-width="1.5"/>\n')

def badge_circle(fill, stroke, cx=24, cy=24, r=7):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" stroke-width="1.5"/>\n'

def plus_badge(cx=24, cy=24):
    return badge_circle(GREEN, GREEN_S, cx, cy) + f'<path d="M{cx} {cy-4}V{cy+4}M{cx-4} {cy}H{cx+4}" stroke="{WHITE}" stroke-width="2.6" stroke-linecap="round"/>\n'

def x_badge(cx=24, cy=24):
    return badge_circle(RED, RED_S, cx, cy) + f'<path d="M{cx-3} {cy-3}L{cx+3} {cy+3}M{cx+3} {cy-3}L{cx-3} {cy+3}" stroke="{WHITE}" stroke-width="2.4" stroke-linecap="round"/>\n'

def clock_badge(cx=24, cy=24):
    return badge_circle(RED, RED_S, cx, cy) + f'<path d="M{cx} {cy-4.3}V{cy}H{cx+3.3}" fill="none" stroke="{WHITE}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>\n'

def star(cx=23.5, cy=23.5, ro=8, ri=3.6):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = ro if i % 2 == 0 else ri
        pts.append(f"{cx + r*math.cos(a):.2f},{cy + r*math.sin(a):.2f}")
    return f'<polygon points="{" ".join(pts)}" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1.4" stroke-linejoin="round"/>\n'

def pencil():
    # drawn along the x axis, then turned to lie from bottom left to top right
    return ('<g transform="rotate(-45 20 20)">\n'
            f'<path d="M9 17H27.5V23H9L4 20Z" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1.4" stroke-linejoin="round"/>\n'
            f'<path d="M9 17L4 20L9 23Z" fill="#f3dcae" stroke="{GOLD_S}" stroke-width="1.4" stroke-linejoin="round"/>\n'
            f'<path d="M5.6 19L4 20L5.6 21Z" fill="{GREY_S}"/>\n'
            f'<path d="M27.5 17H31Q32 17 32 18V22Q32 23 31 23H27.5Z" fill="#e88a8a" stroke="{RED_S}" stroke-width="1.4" stroke-linejoin="round"/>\n'
            '</g>\n')

def copy_docs():
    return doc(3.5, 2.5, 16, 20, lines=False, fold=5) + doc(12.5, 9.5, 16, 20, lines=False, fold=5) + \
        ''.join(f'<path d="M16 {y}H25" stroke="{LINE}" stroke-width="2" stroke-linecap="round"/>\n' for y in (17.5, 21.5, 25.5))

def autofill():
    return (f'<rect x="2.5" y="4.5" width="24" height="23" rx="2" fill="{PAPER}" stroke="{BLUE_S}" stroke-width="1.5"/>\n'
            f'<path d="M2.5 10.5V6.5Q2.5 4.5 4.5 4.5H24.5Q26.5 4.5 26.5 6.5V10.5Z" fill="{BLUE}" stroke="{BLUE_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<rect x="6" y="13.5" width="16" height="4.5" rx="1" fill="{WHITE}" stroke="{LINE}" stroke-width="1.2"/>\n'
            f'<rect x="6" y="20.5" width="16" height="4.5" rx="1" fill="{WHITE}" stroke="{LINE}" stroke-width="1.2"/>\n'
            + ''.join(f'<circle cx="{x}" cy="22.75" r="1.2" fill="{BLUE_S}"/>\n' for x in (9, 12.5, 16))
            + f'<path d="M8 15.75H15" stroke="{BLUE_S}" stroke-width="1.4" stroke-linecap="round"/>\n'
            + f'<polygon points="24.5,10 17.5,21 22,21 19.5,30.5 29.5,17.5 24.5,17.5 28,10" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1.3" stroke-linejoin="round"/>\n')

def die():
    return (f'<rect x="4" y="4" width="24" height="24" rx="5" fill="{PAPER}" stroke="{BLUE_S}" stroke-width="2"/>\n'
            + ''.join(f'<circle cx="{x}" cy="{y}" r="2.5" fill="{BLUE}"/>\n' for x, y in ((10.5, 10.5), (21.5, 10.5), (16, 16), (10.5, 21.5), (21.5, 21.5))))

def magnifier():
    return (outlined("M19.5 19.5L27.5 27.5", BLUE, BLUE_S, 3.6)
            +             f'<circle cx="13" cy="13" r="9" fill="#d6e8fa" stroke="{BLUE_S}" stroke-width="3"/>\n'
            f'<path d="M8.5 11.5Q9.5 8.5 12.5 8" fill="none" stroke="{WHITE}" stroke-width="2" stroke-linecap="round"/>\n')

def padlock():
    return (outlined("M10.5 15V10.5A5.5 5.5 0 0 1 21.5 10.5V15", GREY_L, GREY_S, 2.2, "butt")
            +             f'<rect x="6" y="14" width="20" height="15" rx="2.5" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1.5"/>\n'
            f'<circle cx="16" cy="20" r="2.3" fill="{GOLD_S}"/><rect x="15" y="21" width="2" height="4.5" rx="1" fill="{GOLD_S}"/>\n')

def logoff():
    return (f'<rect x="3.5" y="3.5" width="15" height="25" rx="1" fill="#c98b4f" stroke="#6e4520" stroke-width="1.5"/>\n'
            f'<rect x="6.5" y="6.5" width="9" height="8" rx="0.5" fill="none" stroke="#8f5c2c" stroke-width="1.2"/>\n'
            f'<circle cx="15" cy="18.5" r="1.4" fill="#6e4520"/>\n'
            f'<polygon points="13,13.5 21,13.5 21,8.5 30,16 21,23.5 21,18.5 13,18.5" fill="{GREEN}" stroke="{GREEN_S}" stroke-width="1.5" stroke-linejoin="round"/>\n')

def arrow():
    return f'<polygon points="5,12 15.5,12 15.5,5.5 27.5,16 15.5,26.5 15.5,20 5,20" fill="{BLUE}" stroke="{BLUE_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'

def paperclip():
    return ('<g transform="rotate(35 16 16)">\n'
            + outlined("M20 9V22A5 5 0 0 1 10 22V8A3.5 3.5 0 0 1 17 8V21A1.5 1.5 0 0 1 14 21V10", GREY_L, GREY_S, 2) +
            '</g>\n')

def globe():
    return (f'<circle cx="16" cy="16" r="12.5" fill="{BLUE_L}" stroke="{BLUE_S}" stroke-width="1.8"/>\n'
            f'<ellipse cx="16" cy="16" rx="5.5" ry="12.5" fill="none" stroke="{BLUE_S}" stroke-width="1.5"/>\n'
            f'<path d="M3.5 16H28.5M5.5 9.5H26.5M5.5 22.5H26.5" stroke="{BLUE_S}" stroke-width="1.5"/>\n')

def macro():
    return (outlined("M11 4.5H9.5Q7 4.5 7 7V13Q7 16 4.5 16Q7 16 7 19V25Q7 27.5 9.5 27.5H11", BLUE, BLUE_S, 2.2)
            + outlined("M21 4.5H22.5Q25 4.5 25 7V13Q25 16 27.5 16Q25 16 25 19V25Q25 27.5 22.5 27.5H21", BLUE, BLUE_S, 2.2)
            +             f'<polygon points="13,10.5 21,16 13,21.5" fill="{GREEN}" stroke="{GREEN_S}" stroke-width="1.4" stroke-linejoin="round"/>\n')

def floppy(x=4, y=4, s=24):
    k = s / 24.0
    def X(v): return f"{x + v*k:.2f}"
    def Y(v): return f"{y + v*k:.2f}"
    def S(v): return f"{v*k:.2f}"
    return (f'<path d="M{X(0)} {Y(2)}Q{X(0)} {Y(0)} {X(2)} {Y(0)}H{X(19)}L{X(24)} {Y(5)}V{Y(22)}Q{X(24)} {Y(24)} {X(22)} {Y(24)}H{X(2)}Q{X(0)} {Y(24)} {X(0)} {Y(22)}Z" fill="{BLUE}" stroke="{BLUE_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<rect x="{X(5)}" y="{Y(0)}" width="{S(12)}" height="{S(8)}" fill="#d7dee6" stroke="{BLUE_S}" stroke-width="1.2"/>\n'
            f'<rect x="{X(12.5)}" y="{Y(1.5)}" width="{S(3)}" height="{S(5)}" fill="{BLUE_S}"/>\n'
            f'<rect x="{X(4)}" y="{Y(12.5)}" width="{S(16)}" height="{S(11.5)}" rx="{S(1)}" fill="{PAPER}" stroke="{BLUE_S}" stroke-width="1.2"/>\n')

def big_x():
    return (f'<path d="M8 8L24 24M24 8L8 24" stroke="{RED_S}" stroke-width="7" stroke-linecap="round"/>\n'
            f'<path d="M8 8L24 24M24 8L8 24" stroke="{RED}" stroke-width="4.5" stroke-linecap="round"/>\n')

def keyboard():
    s = f'<rect x="1.5" y="7.5" width="29" height="18" rx="2.5" fill="#e8edf2" stroke="{GREY_S}" stroke-width="1.5"/>\n'
    for row, y in enumerate((10.5, 15)):
        for i in range(5):
            s += f'<rect x="{4.5 + i * 5 + row * 1.5}" y="{y}" width="3.4" height="3" rx="0.6" fill="{GREY_S}"/>\n'
    s += f'<rect x="9" y="19.8" width="14" height="3" rx="0.8" fill="{GREY_S}"/>\n'
    return s

def fingerprint():
    s = ''
    paths = [
        "M9 27.5Q6.5 24 6.5 18.5A9.5 9.5 0 0 1 25.5 18.5Q25.5 21 25 23",
        "M13 28.5Q10.5 24.5 10.5 18.5A5.5 5.5 0 0 1 21.5 18.5Q21.5 24 24 27",
        "M16 18.5Q16 25 19 29",
        "M5 11.5A13 13 0 0 1 27 11.5",
        "M8.5 5.5A15 15 0 0 1 23.5 5.5",
    ]
    for d in paths:
        s += f'<path d="{d}" fill="none" stroke="{BLUE_S}" stroke-width="2" stroke-linecap="round"/>\n'
    return f'<circle cx="16" cy="16" r="15" fill="#dbe9f7"/>\n' + s

def gear():
    cx = cy = 16
    pts = []
    n = 8
    for i in range(n * 4):
        a = 2 * math.pi * (i / (n * 4)) - math.pi / 2
        r = 13 if (i % 4) in (0, 1) else 9.5
        pts.append(f"{cx + r*math.cos(a):.2f},{cy + r*math.sin(a):.2f}")
    return (f'<polygon points="{" ".join(pts)}" fill="#7089a3" stroke="#3b4f63" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<circle cx="16" cy="16" r="4.2" fill="{PAPER}" stroke="#3b4f63" stroke-width="1.5"/>\n')

def switch_mode():
    return (f'<polygon points="4,8 20,8 20,3.5 28.5,11 20,18.5 20,14 4,14" fill="{BLUE}" stroke="{BLUE_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<polygon points="28,18 12,18 12,13.5 3.5,21 12,28.5 12,24 28,24" fill="{GREEN}" stroke="{GREEN_S}" stroke-width="1.5" stroke-linejoin="round"/>\n')

def outlined(d, colour, outline, width, cap="round"):
    return (f'<path d="{d}" fill="none" stroke="{outline}" stroke-width="{width + 1.6}" stroke-linecap="{cap}" stroke-linejoin="round"/>\n'
            f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="{cap}" stroke-linejoin="round"/>\n')


def small(body, scale=0.55, dx=14, dy=14):
    return f'<g transform="translate({dx} {dy}) scale({scale})">\n{body}</g>\n'

def gradient(w, h, c0, c1, horizontal, extra=""):
    x2, y2 = ("1", "0") if horizontal else ("0", "1")
    return svg(f'<defs><linearGradient id="g" x1="0" y1="0" x2="{x2}" y2="{y2}">'
               f'<stop offset="0" stop-color="{c0}"/><stop offset="1" stop-color="{c1}"/></linearGradient></defs>\n'
               f'<rect width="{w}" height="{h}" fill="url(#g)"/>\n' + extra,
               w, h, f"0 0 {w} {h}", ' preserveAspectRatio="none"')

def write_all(out):
    icons = {
        "frmmain_tvwmain_group": group(),
        "frmmain_tvwmain_folder": folder(),
        "frmmain_tvwmain_record": record(),
        "frmmain_tvwmain_expiredrecord": record() + clock_badge(),
        "frmmain_tvwmain_bookmarkedrecord": record() + star(),
        "frmmain_lvwmain_arrow": arrow(),
        "frmmain_tvwmain_recycle": trash(),
        "frmmain_tbrmain_btnadd": record() + plus_badge(),
        "frmmain_tbrmain_btnedit": doc() + pencil(),
        "frmmain_tbrmain_btndelete": record() + x_badge(),
        "frmmain_tbrmain_btncopy": copy_docs(),
        "frmmain_tbrmain_btnautofill": autofill(),
        "frmmain_tbrmain_btnpassgen": die(),
        "frmmain_tbrmain_btnsearch": magnifier(),
        "frmmain_tbrmain_btnlock": padlock(),
        "frmmain_tbrmain_btnlogoff": logoff(),
        "frmlogin_biometric": fingerprint(),
    }
    bitmaps = {
        "frmeditrecord_spdattachfile": paperclip(),
        "frmeditrecord_spddeleteattachment": paperclip() + x_badge(),
        "frmeditrecord_spdbrowse": open_folder(),
        "frmeditrecord_spdgeneratepassword": die(),
        "frmeditrecord_spdgeturl": globe(),
        "frmeditrecord_spdinsertmacro": macro(),
        "frmpassgen_tool_copy": copy_docs(),
        "frmpassgen_tool_delete": big_x(),
        "frmpassgen_tool_newfolder": folder() + plus_badge(),
        "frmpassgen_tool_save": floppy(),
        "frmpassgen_tool_savefolderrecord": folder() + floppy(17, 16, 14),
        "frmpassgen_tool_saverootrecord": record() + floppy(17, 16, 14),
        "frmlogin_virtualkeyboard": keyboard(),
    }
    dummy = {
        "frmmain_dummy_autofill": autofill(),
        "frmmain_dummy_edit": doc() + pencil(),
        "frmmain_dummy_add": record() + plus_badge(),
        "frmmain_dummy_delete": record() + x_badge(),
        "frmmain_dummy_switchmode": switch_mode(),
        "frmmain_dummy_options": gear(),
        "frmmain_dummy_logoff": logoff(),
    }

    walls = {
        "frmmain_dummy_leftbar": gradient(64, 256, WALL_A, WALL_B, True),
        "frmmain_dummy_leftbar_bottomfiller": gradient(64, 16, WALL_A, WALL_B, True),
        "frmmain_dummy_leftbar_bottom": gradient(64, 64, WALL_A, WALL_B, True,
            '<g opacity="0.25" transform="translate(16 16)">' + padlock().replace(GOLD, "#ffffff").replace(GOLD_S, "#ffffff").replace(GREY_S, "#ffffff") + '</g>\n'),
        "frmmain_dummy_background": gradient(256, 256, BACK_A, BACK_B, False),
    }

    for n, b in icons.items():
        open(f"{out}/{n}.svg", "w").write(svg(b))
    for n, b in bitmaps.items():
        open(f"{out}/{n}.svg", "w").write(svg(b, 16, 16))
    for n, b in dummy.items():
        open(f"{out}/{n}.svg", "w").write(svg(b, 48, 48))
    for n, b in walls.items():
        open(f"{out}/{n}.svg", "w").write(b)
    return len(icons) + len(bitmaps) + len(dummy) + len(walls)


# With no argument: the built-in pictures beside this script. With "--skins": the pictures of the
# shipped skins under resources/skins/<Name>/, which the build packs into skin archives.
if len(sys.argv) > 1 and sys.argv[1] == "--skins":
    for name, skin in (("light", "Light"), ("dark", "Dark")):
        use_palette(name)
        out = os.path.join(OUT, "..", "skins", skin)
        os.makedirs(out, exist_ok=True)
        print(write_all(out), "pictures written to", os.path.normpath(out))
else:
    print(write_all(OUT), "pictures written to", OUT)
