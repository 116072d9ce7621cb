#!/usr/bin/env python3
"""Draws Pitwright's two pictures and writes them as Windows resource files.

    app/artwork/pitwright.ico  the program icon: a wrench with a blue handle,
                               32x32 and 16x16, 24-bit colour with a 1-bit mask
    app/artwork/warning.bmp    the warning picture of the error panel: a yellow
                               triangle with a black exclamation mark, 40x43

The build uses the files as they are kept in the repository; run this script
(python3 scripts/make_artwork.py) only to remake them after changing a drawing.

Every shape is a test "is this point inside?" made of a few distances, sampled
once at each pixel centre: no antialiasing, so the icon's edges stay hard and
its 1-bit transparency mask matches the colours exactly.
"""

import math
import struct
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ARTWORK = ROOT / "app" / "artwork"

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# Wrench colours: a silver head and shaft under a blue grip.
STEEL_OUTLINE = (56, 60, 70)
STEEL = (176, 182, 192)
STEEL_LIGHT = (232, 236, 242)
STEEL_DARK = (120, 126, 138)
GRIP_OUTLINE = (12, 36, 96)
GRIP = (30, 90, 200)
GRIP_LIGHT = (110, 165, 245)

# Warning colours.
SIGN_OUTLINE = (64, 48, 0)
SIGN_YELLOW = (255, 210, 0)


# --- geometry -----------------------------------------------------------------


def distance_to_segment(p, a, b):
    """Distance from point p to the segment a-b."""
    ax, ay = a
    bx, by = b
    px, py = p
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_polygon(p, polygon):
    """Even-odd rule: counts the edges that a ray to the right crosses."""
    px, py = p
    inside = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > py) != (y2 > py):
            if px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
    return inside


def distance_to_polygon(p, polygon):
    """0 inside the polygon, else the distance to its nearest edge."""
    if inside_polygon(p, polygon):
        return 0.0
    edges = zip(polygon, polygon[1:] + polygon[:1])
    return min(distance_to_segment(p, a, b) for a, b in edges)


# --- the wrench ---------------------------------------------------------------
#
# Drawn in a 0..1 square with y pointing down, along the diagonal from the
# bottom-left corner (end of the grip) to the top-right corner (the jaw). The
# axis coordinates are: u along the wrench towards the jaw, v across it, with
# v < 0 on the upper-left side, which the light falls on.

AXIS = (1 / math.sqrt(2), -1 / math.sqrt(2))
ACROSS = (1 / math.sqrt(2), 1 / math.sqrt(2))


def along_and_across(p, origin):
    """The (u, v) coordinates of point p, measured from origin."""
    dx, dy = p[0] - origin[0], p[1] - origin[1]
    return dx * AXIS[0] + dy * AXIS[1], dx * ACROSS[0] + dy * ACROSS[1]


class Wrench:
    """The wrench's shape for one icon size, in units of the whole icon."""

    def __init__(self, head_radius, jaw_width, jaw_depth, shaft_width, grip_width, outline):
        self.head_centre = (0.70, 0.30)
        self.head_radius = head_radius
        self.jaw_width = jaw_width
        self.jaw_depth = jaw_depth
        self.shaft_width = shaft_width
        self.grip_width = grip_width
        self.grip_start = (0.14, 0.86)
        self.grip_end = (0.42, 0.58)
        self.outline = outline
        # Half the width of the band along the axis that keeps the body colour.
        self.light_band = shaft_width / 4

    def jaw_gap_distance(self, p):
        """Negative inside the open slot cut from the head's rim towards its centre."""
        u, v = along_and_across(p, self.head_centre)
        return max(abs(v) - self.jaw_width / 2, self.head_radius - self.jaw_depth - u)

    def steel_distance(self, p):
        """Negative inside the steel: head disc and shaft, less the slot."""
        disc = math.dist(p, self.head_centre) - self.head_radius
        shaft = distance_to_segment(p, self.grip_start, self.head_centre) - self.shaft_width / 2
        return max(min(disc, shaft), -self.jaw_gap_distance(p))

    def grip_distance(self, p):
        """Negative inside the blue grip, which sleeves the far end of the shaft."""
        return distance_to_segment(p, self.grip_start, self.grip_end) - self.grip_width / 2

    def colour_at(self, p):
        """The colour at point p, or None where the icon is transparent."""
        grip = self.grip_distance(p)
        if grip <= 0:
            return self.shade(p, grip, GRIP_OUTLINE, GRIP_LIGHT, GRIP, GRIP)
        steel = self.steel_distance(p)
        if steel <= 0:
            return self.shade(p, steel, STEEL_OUTLINE, STEEL_LIGHT, STEEL, STEEL_DARK)
        return None

    def shade(self, p, distance, outline, light, body, dark):
        """Outline at the rim; inside it the light falls from the upper left."""
        if distance > -self.outline:
            return outline
        _, across = along_and_across(p, self.head_centre)
        if across < -self.light_band:
            return light
        if across > self.light_band:
            return dark
        return body


WRENCH_32 = Wrench(
    head_radius=0.27,
    jaw_width=0.19,
    jaw_depth=0.30,
    shaft_width=0.16,
    grip_width=0.23,
    outline=1.0 / 32,
)
WRENCH_16 = Wrench(
    head_radius=0.32,
    jaw_width=0.17,
    jaw_depth=0.32,
    shaft_width=0.19,
    grip_width=0.27,
    outline=1.0 / 16,
)


def draw_wrench(wrench, size):
    """Rows of colours (None for transparent), top row first."""
    return [
        [wrench.colour_at(((x + 0.5) / size, (y + 0.5) / size)) for x in range(size)]
        for y in range(size)
    ]


# --- the warning sign ---------------------------------------------------------
#
# Drawn in pixels of the 40x43 picture. The triangle is an inner triangle grown
# by a corner radius, which rounds its corners; its outline is the outer band.

SIGN_WIDTH, SIGN_HEIGHT = 40, 43
CORNER_RADIUS = 3.0
OUTLINE_WIDTH = 2.0
INNER_TRIANGLE = [(20.0, 7.5), (35.5, 36.0), (4.5, 36.0)]
BAR = [(17.8, 15.0), (22.2, 15.0), (21.0, 27.0), (19.0, 27.0)]
DOT_CENTRE, DOT_RADIUS = (20.0, 31.0), 1.9


def warning_colour_at(p):
    """The mark, the yellow face, its dark rim, or the window background around it."""
    if inside_polygon(p, BAR) or math.dist(p, DOT_CENTRE) <= DOT_RADIUS:
        return BLACK
    distance = distance_to_polygon(p, INNER_TRIANGLE)
    if distance <= CORNER_RADIUS - OUTLINE_WIDTH:
        return SIGN_YELLOW
    if distance <= CORNER_RADIUS:
        return SIGN_OUTLINE
    return WHITE


def draw_warning():
    """Rows of colours, top row first."""
    return [
        [warning_colour_at((x + 0.5, y + 0.5)) for x in range(SIGN_WIDTH)]
        for y in range(SIGN_HEIGHT)
    ]


# --- file formats -------------------------------------------------------------


def padded(row_bytes):
    """Bitmap rows are stored in whole 4-byte words."""
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def bgr_rows(pixels):
    """24-bit pixel data, bottom row first as a device-independent bitmap stores it.

    A transparent pixel is black: under a mask bit of 1, black leaves the screen as it is.
    """
    rows = []
    for row in reversed(pixels):
        data = b"".join(bytes(reversed(colour or BLACK)) for colour in row)
        rows.append(padded(data))
    return b"".join(rows)


def mask_rows(pixels):
    """The icon's AND mask: bit 1 keeps the screen, bit 0 paints the colour."""
    rows = []
    for row in reversed(pixels):
        bits = 0
        for colour in row:
            bits = (bits << 1) | (colour is None)
        bits <<= -len(row) % 8
        rows.append(padded(bits.to_bytes((len(row) + 7) // 8, "big")))
    return b"".join(rows)


def bitmap_info_header(width, height, image_size):
    """BITMAPINFOHEADER: uncompressed (BI_RGB) 24 bits per pixel, 96 dots per inch."""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, 3780, 3780, 0, 0)


def icon_image(pixels):
    """One image of an .ico: its header counts the colour and the mask rows as one height."""
    size = len(pixels)
    data = bgr_rows(pixels) + mask_rows(pixels)
    return bitmap_info_header(size, 2 * size, len(data)) + data


def ico_file(images):
    """ICONDIR, one ICONDIRENTRY per image, then the images."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for pixels in images:
        blob = icon_image(pixels)
        size = len(pixels)
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


def bmp_file(pixels):
    """BITMAPFILEHEADER, then a bottom-up 24-bit BITMAPINFOHEADER bitmap."""
    data = bgr_rows(pixels)
    info = bitmap_info_header(len(pixels[0]), len(pixels), len(data))
    offset = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + data


def main():
    ARTWORK.mkdir(parents=True, exist_ok=True)
    icon = ico_file([draw_wrench(WRENCH_32, 32), draw_wrench(WRENCH_16, 16)])
    (ARTWORK / "pitwright.ico").write_bytes(icon)
    (ARTWORK / "warning.bmp").write_bytes(bmp_file(draw_warning()))


if __name__ == "__main__":
    main()
