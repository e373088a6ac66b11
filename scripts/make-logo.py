#!/usr/bin/env python3
"""Draws resources/Images/Logo.jpg, the banner at the top of the log-on dialog.

A calm blue banner with a key inside a soft ring on the left and the word "Korvane" beside it.
Everything is drawn at four times the size and scaled down, which gives smooth edges without
relying on the drawing library's anti-aliasing. Needs Python 3 with PIL (Debian: python3-pil)
and the DejaVu fonts (fonts-dejavu-core).

Usage: /usr/bin/python3 scripts/make-logo.py [OUTPUT.jpg] [--png PREVIEW.png]
"""

import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 340, 90
SCALE = 4
OUTPUT = Path(__file__).resolve().parent.parent / "resources" / "Images" / "Logo.jpg"
FONT_CANDIDATES = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
]

TOP = (38, 70, 104)  # deep blue at the top, a little lighter at the bottom
BOTTOM = (58, 98, 138)
RING = (255, 255, 255, 38)
KEY = (236, 242, 248)
ACCENT = (244, 196, 92)  # warm gold for the key's grip, the one bright touch
TEXT = (246, 249, 252)
SHADOW = (12, 28, 46, 110)


def s(value: float) -> int:
    return round(value * SCALE)


def load_font(size: int) -> ImageFont.FreeTypeFont:
    for candidate in FONT_CANDIDATES:
        if Path(candidate).exists():
            return ImageFont.truetype(candidate, s(size))
    sys.exit("make-logo: no DejaVu Sans font found (install fonts-dejavu-core)")


def background() -> Image.Image:
    image = Image.new("RGB", (s(WIDTH), s(HEIGHT)))
    draw = ImageDraw.Draw(image)
    for y in range(s(HEIGHT)):
        t = y / (s(HEIGHT) - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
        draw.line([(0, y), (s(WIDTH), y)], fill=colour)
    return image


def draw_key(layer: ImageDraw.ImageDraw, cx: float, cy: float, colour, grip) -> None:
    """A key lying horizontally, bow on the left around (cx, cy), bit pointing right and down."""
    bow_r, hole_r = 13, 5
    layer.ellipse([s(cx - bow_r), s(cy - bow_r), s(cx + bow_r), s(cy + bow_r)], fill=grip)
    layer.ellipse([s(cx - hole_r), s(cy - hole_r), s(cx + hole_r), s(cy + hole_r)], fill=(0, 0, 0, 0))
    shaft_left, shaft_right, half = cx + bow_r - 2, cx + 44, 3
    layer.rounded_rectangle([s(shaft_left), s(cy - half), s(shaft_right), s(cy + half)], radius=s(1.5), fill=colour)
    # The bit: two teeth of different depth, so it reads as a key and not as a bar.
    layer.rectangle([s(shaft_right - 8), s(cy + half - 1), s(shaft_right), s(cy + 12)], fill=colour)
    layer.rectangle([s(shaft_right - 19), s(cy + half - 1), s(shaft_right - 13), s(cy + 9)], fill=colour)


def main() -> int:
    args = sys.argv[1:]
    preview = None
    if "--png" in args:
        at = args.index("--png")
        preview = Path(args[at + 1])
        del args[at : at + 2]
    output = Path(args[0]) if args else OUTPUT

    image = background().convert("RGBA")
    cy = HEIGHT / 2

    # A faint ring behind the key gives the motif a calm frame.
    ring = Image.new("RGBA", image.size, (0, 0, 0, 0))
    ImageDraw.Draw(ring).ellipse([s(12), s(cy - 33), s(78), s(cy + 33)], outline=RING, width=s(2))
    image = Image.alpha_composite(image, ring)

    # Soft shadow first, then the key itself.
    shadow = Image.new("RGBA", image.size, (0, 0, 0, 0))
    draw_key(ImageDraw.Draw(shadow), 30 + 1.5, cy - 3 + 2, SHADOW, SHADOW)
    image = Image.alpha_composite(image, shadow.filter(ImageFilter.GaussianBlur(s(2))))
    key = Image.new("RGBA", image.size, (0, 0, 0, 0))
    draw_key(ImageDraw.Draw(key), 30, cy - 3, KEY, ACCENT)
    image = Image.alpha_composite(image, key)

    font = load_font(38)
    text = "Korvane"
    draw = ImageDraw.Draw(image)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    x = s(100)
    y = (s(HEIGHT) - (bottom - top)) // 2 - top
    shadow = Image.new("RGBA", image.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).text((x + s(1), y + s(1.5)), text, font=font, fill=SHADOW)
    image = Image.alpha_composite(image, shadow.filter(ImageFilter.GaussianBlur(s(1.5))))
    ImageDraw.Draw(image).text((x, y), text, font=font, fill=TEXT)

    # A thin line under the word ties it to the key's shaft.
    line = Image.new("RGBA", image.size, (0, 0, 0, 0))
    ImageDraw.Draw(line).rectangle([x + s(2), s(HEIGHT - 18), x + (right - left), s(HEIGHT - 17)], fill=ACCENT + (150,))
    image = Image.alpha_composite(image, line)

    final = image.convert("RGB").resize((WIDTH, HEIGHT), Image.LANCZOS)
    output.parent.mkdir(parents=True, exist_ok=True)
    final.save(output, "JPEG", quality=92, optimize=True, progressive=False)
    if preview:
        final.save(preview, "PNG")
    print(f"{output}: {WIDTH}x{HEIGHT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
