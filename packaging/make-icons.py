#!/usr/bin/env python3
"""Draws Korvane's desktop icons as SVG files in icons/ beside this script.

The application icon is a gold key on a blue tile, as on the log-on banner; the file-type icons
are a sheet of paper with a badge of their own: a key for account files, a card for pass cards,
a stamp for record templates. The build renders every size of PNG from these files; change a
shape here and run the script again rather than editing the SVG files by hand.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")

# the palette of the built-in pictures, so the icons sit well beside them
PAPER, PAPER_S, FOLD = "#f7f9fb", "#53616f", "#dfe5eb"
LINE = "#9aa8b6"
BLUE, BLUE_L, BLUE_S = "#3d7fc9", "#6aa3e0", "#1f4f86"
GOLD, GOLD_L, GOLD_S = "#f2b01e", "#f7cd5e", "#9a6b00"
GREEN, GREEN_S = "#3aa655", "#1d6631"


def svg(body, size=64, title=""):
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n')
    if title:
        head += f"<title>{title}</title>\n"
    return head + body + "</svg>\n"


def key(cx, cy, r, length, stroke):
    """A horizontal key: round bow with a hole at (cx, cy), blade to the right, two teeth."""
    h = r * 0.55                 # half the blade's height
    x0 = cx + r * 0.8            # blade start, under the bow
    x1 = cx + r + length         # blade end
    t = r * 0.9                  # tooth depth below the blade
    w = r * 0.55                 # tooth width
    blade = (f"M{x0:.2f} {cy - h:.2f}H{x1:.2f}V{cy + h + t:.2f}H{x1 - w:.2f}V{cy + h:.2f}"
             f"H{x1 - 2.2 * w:.2f}V{cy + h + t * 0.7:.2f}H{x1 - 3.2 * w:.2f}V{cy + h:.2f}H{x0:.2f}Z")
    return (f'<path d="{blade}" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="{stroke}" stroke-linejoin="round"/>\n'
            f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="{stroke}"/>\n'
            f'<circle cx="{cx}" cy="{cy}" r="{r * 0.62:.2f}" fill="{GOLD_L}"/>\n'
            f'<circle cx="{cx - r * 0.15:.2f}" cy="{cy}" r="{r * 0.3:.2f}" fill="{BLUE_S}"/>\n')


def app_icon():
    defs = ('<defs>\n'
            '<linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">\n'
            f'<stop offset="0" stop-color="{BLUE_L}"/>\n'
            f'<stop offset="1" stop-color="{BLUE_S}"/>\n'
            '</linearGradient>\n'
            '</defs>\n')
    tile = (f'<rect x="4" y="4" width="56" height="56" rx="12" fill="url(#tile)"/>\n'
            f'<rect x="4.75" y="4.75" width="54.5" height="54.5" rx="11.25" fill="none" stroke="{BLUE_S}" '
            'stroke-width="1.5"/>\n')
    return svg(defs + tile + key(18, 30, 9.5, 27, 1.6), 64, "Korvane")


def paper():
    """A sheet with a folded corner and two lines of text, on a 32-unit grid."""
    return (f'<path d="M6.5 2.5H20L26.5 9V29.5H6.5Z" fill="{PAPER}" stroke="{PAPER_S}" stroke-width="1.5" '
            'stroke-linejoin="round"/>\n'
            f'<path d="M20 2.5V9H26.5" fill="{FOLD}" stroke="{PAPER_S}" stroke-width="1.5" stroke-linejoin="round"/>\n'
            f'<path d="M10 8.5H17M10 12.5H22" stroke="{LINE}" stroke-width="2" stroke-linecap="round"/>\n')


def account_icon():
    return svg(paper() + key(11.5, 22, 4, 10.5, 1.2), 32, "Korvane account file")


def passcard_icon():
    card = (f'<rect x="8.5" y="15.5" width="21" height="13" rx="2" fill="{BLUE}" stroke="{BLUE_S}" '
            'stroke-width="1.5"/>\n'
            f'<path d="M8.5 19.5H29.5" stroke="{BLUE_S}" stroke-width="2"/>\n'
            f'<path d="M19 24H26" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>\n'
            f'<circle cx="14" cy="24" r="2.2" fill="{GOLD}" stroke="{GOLD_S}" stroke-width="1"/>\n')
    return svg(paper() + card, 32, "Korvane pass card")


def template_icon():
    stamp = (f'<rect x="14.5" y="16.5" width="14" height="12" rx="2" fill="{GREEN}" stroke="{GREEN_S}" '
             'stroke-width="1.5"/>\n'
             f'<path d="M21.5 19.5V25.5M18.5 22.5H24.5" stroke="#ffffff" stroke-width="2" stroke-linecap="round"/>\n'
             f'<path d="M10 16.5H12M10 20.5H12M10 24.5H12" stroke="{LINE}" stroke-width="2" '
             'stroke-linecap="round"/>\n')
    return svg(paper() + stamp, 32, "Korvane record template")


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        "korvane.svg": app_icon(),
        "application-x-korvane-account.svg": account_icon(),
        "application-x-korvane-passcard.svg": passcard_icon(),
        "application-x-korvane-template.svg": template_icon(),
    }
    for name, text in pictures.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
