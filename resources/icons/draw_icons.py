#!/usr/bin/env python3
"""Draws the program's pictures as PNG files, the application icon at every
size and as an SVG too (and the Windows icons).

The pictures are pixel art in a 16-colour palette; run this script again
after changing a drawing. Only the Python standard library is used.
"""
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

# The classic 16-colour palette, plus transparency.
T = None
BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
RED = (255, 0, 0)
GREEN = (0, 128, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)


def png_bytes(pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend((0, 0, 0, 0) if p is None else (*p, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def canvas(size):
    return [[T] * size for _ in range(size)]


def rect(img, x0, y0, x1, y1, colour):
    """Fills the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def frame(img, x0, y0, x1, y1, colour, width=1):
    for i in range(width):
        rect(img, x0 + i, y0 + i, x1 - i, y0 + i, colour)
        rect(img, x0 + i, y1 - i, x1 - i, y1 - i, colour)
        rect(img, x0 + i, y0 + i, x0 + i, y1 - i, colour)
        rect(img, x1 - i, y0 + i, x1 - i, y1 - i, colour)


# The application icon: a yellow square, overlapped at its lower right by a
# white square with a broad blue border. Drawn on a grid of 32 cells, each
# square as (corner, width, outlines from the outside in, fill), the second
# over the first, so that every size and the SVG come from one design.
APP_ICON_GRID = 32
APP_ICON_SQUARES = [
    (1, 19, [(OLIVE, 1)], YELLOW),
    (11, 20, [(NAVY, 1), (BLUE, 3)], WHITE),
]
APP_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def app_icon_layers(size):
    """The icon's squares at `size` pixels as (corner, width, colour), each over
    the one before. Corners and edges scale down to whole pixels, and each
    outline is scaled and rounded on its own, at least one pixel wide, so that
    a small icon keeps every outline and both sides of a border alike; at 32
    pixels every cell is one pixel."""
    def edge(cell):
        return cell * size // APP_ICON_GRID

    def thickness(cells):
        return max(1, (2 * cells * size + APP_ICON_GRID) // (2 * APP_ICON_GRID))

    layers = []
    for corner, width, outlines, fill in APP_ICON_SQUARES:
        start, end = edge(corner), edge(corner + width)
        for colour, cells in outlines:
            layers.append((start, end - start, colour))
            inset = thickness(cells)
            start, end = start + inset, end - inset
        layers.append((start, end - start, fill))
    return layers


def app_icon(size=APP_ICON_GRID):
    img = canvas(size)
    for corner, width, colour in app_icon_layers(size):
        rect(img, corner, corner, corner + width - 1, corner + width - 1, colour)
    return img


def app_icon_svg():
    def hex_colour(colour):
        return "#%02x%02x%02x" % colour

    squares = "".join(
        f'  <rect x="{corner}" y="{corner}" width="{width}" height="{width}" '
        f'fill="{hex_colour(colour)}"/>\n'
        for corner, width, colour in app_icon_layers(APP_ICON_GRID))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{APP_ICON_GRID}" '
            f'height="{APP_ICON_GRID}" viewBox="0 0 {APP_ICON_GRID} {APP_ICON_GRID}" '
            f'shape-rendering="crispEdges">\n{squares}</svg>\n')


def open_folder():
    img = canvas(16)
    # The back of the folder with its tab.
    rect(img, 1, 3, 5, 3, OLIVE)
    rect(img, 1, 4, 12, 13, OLIVE)
    rect(img, 2, 5, 11, 12, YELLOW)
    # The open front, slanting forward.
    for i, y in enumerate(range(7, 14)):
        rect(img, 3 - min(i, 2) + 1, y, 15 - i // 3, y, YELLOW)
    rect(img, 3, 7, 15, 7, OLIVE)
    rect(img, 1, 13, 13, 13, OLIVE)
    for i, y in enumerate(range(7, 14)):
        img[y][15 - i // 3] = OLIVE
    return img


def run_triangle():
    img = canvas(16)
    for x in range(4, 13):
        half = (12 - x) * 7 // 8
        rect(img, x, 8 - half - 0, x, 7 + half, GREEN)
    for x in range(4, 13):
        half = (12 - x) * 7 // 8
        img[8 - half][x] = BLACK
        img[7 + half][x] = BLACK
    rect(img, 4, 1, 4, 14, BLACK)
    return img


def stop_square():
    img = canvas(16)
    rect(img, 3, 3, 12, 12, MAROON)
    rect(img, 4, 4, 11, 11, RED)
    return img


def save_page():
    img = canvas(16)
    # The diskette at the lower right.
    rect(img, 6, 6, 15, 15, NAVY)
    rect(img, 8, 6, 13, 9, SILVER)
    rect(img, 8, 12, 13, 15, WHITE)
    rect(img, 11, 7, 12, 8, NAVY)
    # The page at the upper left.
    rect(img, 0, 0, 6, 8, WHITE)
    frame(img, 0, 0, 6, 8, GREY)
    rect(img, 2, 2, 4, 2, GREY)
    rect(img, 2, 4, 4, 4, GREY)
    # The red arrow from the page down into the diskette.
    rect(img, 3, 9, 4, 11, RED)
    rect(img, 3, 11, 7, 12, RED)
    rect(img, 7, 10, 7, 14, RED)
    rect(img, 8, 11, 8, 13, RED)
    img[12][9] = RED
    return img


def brush():
    img = canvas(16)
    # The handle, slanting up to the right.
    for i in range(7):
        img[1 + i][14 - i] = MAROON
        img[2 + i][14 - i] = OLIVE
    # The ferrule.
    rect(img, 6, 8, 8, 10, SILVER)
    frame(img, 6, 8, 8, 10, GREY)
    # The bristles, fanning out to the lower left.
    for y in range(10, 16):
        rect(img, max(0, 6 - (y - 10)), y, 7 - (y - 10) // 2, y, NAVY if y % 2 else BLUE)
    return img


def ico_bytes(png, size=32):
    # One image, stored as PNG (readable by the resource compiler and by
    # every Windows since Vista).
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(png), 6 + 16)
    return header + entry + png


def main():
    pictures = {
        "mirvex.png": app_icon(),
        "folder_open.png": open_folder(),
        "run.png": run_triangle(),
        "stop.png": stop_square(),
        "save.png": save_page(),
        "clear.png": brush(),
    }
    for name, img in pictures.items():
        (HERE / name).write_bytes(png_bytes(img))
    # The application icon at the sizes a desktop's icon theme asks for (the
    # 32-pixel one is mirvex.png above), and as an SVG.
    app_folder = HERE / "app"
    app_folder.mkdir(exist_ok=True)
    for size in APP_ICON_SIZES:
        if size != APP_ICON_GRID:
            (app_folder / f"mirvex-{size}.png").write_bytes(png_bytes(app_icon(size)))
    (app_folder / "mirvex.svg").write_text(app_icon_svg(), encoding="ascii")
    (HERE.parent / "mirvex.ico").write_bytes(ico_bytes(png_bytes(pictures["mirvex.png"])))
    # The buttons' pictures as icons too, for the window on Windows.
    for name, img in pictures.items():
        if name != "mirvex.png":
            ico = HERE / name.replace(".png", ".ico")
            ico.write_bytes(ico_bytes(png_bytes(img), 16))


if __name__ == "__main__":
    main()
