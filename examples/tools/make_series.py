#!/usr/bin/python3
"""Writes a batch of a map series: turned scans with collars, as a map
office scans the sheets of one grid.

Each sheet of a `columns` by `rows` grid of the Gauss-Krueger zone 3
(EPSG:31467) is a TIFF scan without tags of its own: the map inside the
neatline, turned by 0.1 to 0.5 degrees either way and scanned at a pixel
size a little off the nominal one, and around it the collar (white, a
black frame just outside the neatline, a legend strip at the foot). Beside
each scan NAME.tab holds the four neatline corners, their map positions
and the pixel positions (measured to 0.01 px, with a little noise), and
the folder holds shift.txt (one row for the series' key) and the list of
the sheets. The map inside a neatline is a function of the map position
alone, so that neighbouring sheets show the same picture along a shared
edge.

Kinds of scan: "grey" (one byte band), "colour" (three byte bands),
"palette" (one byte band with a colour table) and "bit" (one-bit band);
a batch with several kinds gives them to its sheets in turn.

Used as a module by the tests (series(), write_batch(), content()), and
from the command line:

    /usr/bin/python3 examples/tools/make_series.py                 # examples/series
    /usr/bin/python3 examples/tools/make_series.py OUT --columns 6 --rows 5 \\
        [--kinds grey,colour,palette,bit] [--seed 1] [--pixels 200] \\
        [--list series.txt] [--no-scans]

It needs GDAL's Python bindings (Debian's python3-gdal) and numpy.
"""

import argparse
import math
import os
import random
import sys
from dataclasses import dataclass

import numpy
from osgeo import gdal

# The sources stay as they are: no __pycache__ beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_example import registration_line  # noqa: E402

gdal.UseExceptions()

CRS = "EPSG:31467"
# The series' key in shift.txt, the first four letters of every name, and
# its shift (dy, dx in metres), added to the tables' map positions.
KEY = "S631"
SHIFT = (12.5, -7.25)
# The map positions of the grid's upper-left corner, in metres.
ORIGIN = (3456000, 5679000)
KINDS = ("grey", "colour", "palette", "bit")
WHITE = 255
BLACK = 0
# The palette's colours: 0 the collar's white, 1 the frame's black, 2 to 4
# the map's.
PALETTE = [(255, 255, 255), (0, 0, 0), (200, 60, 40), (60, 150, 70),
           (70, 90, 200)]


@dataclass
class Sheet:
    name: str
    kind: str
    column: int
    row: int
    # The neatline in map coordinates (shift included), in metres.
    west: float
    south: float
    east: float
    north: float
    # The scan's placement: map = (t[0] + px*t[1] + py*t[2],
    # t[3] + px*t[4] + py*t[5]) for the pixel position (px, py) of the
    # tables, (0, 0) the centre of the upper-left pixel.
    transform: tuple
    width: int
    height: int
    # The four control points as the table holds them: upper left, lower
    # left, upper right, lower right; (x km, y km, px, py) as texts.
    points: list
    rotation_deg: float
    pixel_m: float

    @property
    def scan_name(self):
        return self.name + ".tif"

    def map_position(self, px, py):
        t = self.transform
        return (t[0] + px * t[1] + py * t[2], t[3] + px * t[4] + py * t[5])

    def pixel_position(self, e, n):
        t = self.transform
        det = t[1] * t[5] - t[2] * t[4]
        de, dn = e - t[0], n - t[3]
        return ((t[5] * de - t[2] * dn) / det, (-t[4] * de + t[1] * dn) / det)


def sheet_name(column, row):
    return "%s%02d%02d" % (KEY, row + 1, column + 1)


def series(columns, rows, seed=1, kinds=("grey",), sheet_m=1000,
           pixels=200, collar_px=20, legend_px=30):
    """The sheets of the grid, row by row from the north-west: each neatline
    `sheet_m` metres square, about `pixels` pixels across."""
    rng = random.Random(seed)
    sheets = []
    for row in range(rows):
        for column in range(columns):
            west = ORIGIN[0] + column * sheet_m
            north = ORIGIN[1] - row * sheet_m
            east, south = west + sheet_m, north - sheet_m
            pixel_m = sheet_m / pixels * (1 + rng.uniform(-0.02, 0.02))
            angle = rng.choice((-1, 1)) * rng.uniform(0.1, 0.5)
            theta = math.radians(angle)
            span = sheet_m / pixel_m * (math.cos(theta) + math.sin(abs(theta)))
            width = int(math.ceil(span)) + 2 * collar_px
            height = width + legend_px
            # The neatline's centre at pixel position (cx, cy).
            cx, cy = (width - 1) / 2, collar_px + span / 2
            ce, cn = (west + east) / 2, (north + south) / 2
            c, s = math.cos(theta), math.sin(theta)
            # east = ce + m (c u + s v), north = cn + m (s u - c v) for
            # (u, v) = (px - cx, py - cy): a turned, north-up scan.
            t1, t2, t4, t5 = pixel_m * c, pixel_m * s, pixel_m * s, -pixel_m * c
            transform = (ce - t1 * cx - t2 * cy, t1, t2,
                         cn - t4 * cx - t5 * cy, t4, t5)
            sheet = Sheet(sheet_name(column, row),
                          kinds[(row * columns + column) % len(kinds)],
                          column, row, west, south, east, north, transform,
                          width, height, [], angle, pixel_m)
            for e, n in ((west, north), (west, south), (east, north),
                         (east, south)):
                px, py = sheet.pixel_position(e, n)
                px += rng.uniform(-0.1, 0.1)
                py += rng.uniform(-0.1, 0.1)
                sheet.points.append(("%.5f" % ((e - SHIFT[1]) / 1000),
                                     "%.4f" % ((n - SHIFT[0]) / 1000),
                                     "%.2f" % px, "%.2f" % py))
            sheets.append(sheet)
    return sheets


def content(kind, e, n):
    """The map at map positions (e, n) (numpy arrays): the band values of a
    grey or colour scan, or the palette index or bit of the others."""
    if kind == "grey":
        return [map_wave(e, n, 0)]
    if kind == "colour":
        return [map_wave(e, n, k) for k in range(3)]
    cells = (numpy.floor(e / 40) + numpy.floor(n / 40)).astype(numpy.int64)
    if kind == "palette":
        return [(2 + cells % 3).astype(numpy.uint8)]
    return [(cells % 2).astype(numpy.uint8)]


def map_wave(e, n, band):
    """Smooth values from 38 to 218, never the collar's white or black."""
    phase = band * 1.3
    value = (128 + 50 * numpy.sin(2 * math.pi * e / (170 + 20 * band) + phase)
             * numpy.cos(2 * math.pi * n / 230)
             + 40 * numpy.sin(2 * math.pi * (e + n) / 610 + phase))
    return numpy.clip(numpy.rint(value), 38, 218).astype(numpy.uint8)


def render(sheet):
    """The scan's bands as arrays of `height` rows of `width` pixels."""
    py, px = numpy.mgrid[0:sheet.height, 0:sheet.width].astype(numpy.float64)
    e, n = sheet.map_position(px, py)
    inside = ((e >= sheet.west) & (e <= sheet.east) & (n >= sheet.south)
              & (n <= sheet.north))
    # The frame: a line two pixels wide just outside the neatline.
    reach = 2 * sheet.pixel_m
    frame = (~inside & (e >= sheet.west - reach) & (e <= sheet.east + reach)
             & (n >= sheet.south - reach) & (n <= sheet.north + reach))
    # The legend: dark blocks in the strip below the frame.
    legend = ((py >= sheet.height - 24) & (py < sheet.height - 8)
              & ((px // 12) % 3 == 0) & ~inside & ~frame)
    white, black = {"palette": (0, 1), "bit": (1, 0)}.get(sheet.kind,
                                                           (WHITE, BLACK))
    bands = []
    for band in content(sheet.kind, e, n):
        image = numpy.full(inside.shape, white, numpy.uint8)
        image[inside] = band[inside]
        image[frame | legend] = black
        bands.append(image)
    return bands


def write_scan(path, sheet):
    bands = render(sheet)
    options = ["COMPRESS=DEFLATE", "PREDICTOR=2"]
    if sheet.kind == "bit":
        options = ["COMPRESS=DEFLATE", "NBITS=1"]
    elif sheet.kind == "palette":
        options = ["COMPRESS=DEFLATE"]
    if sheet.kind == "colour":
        options.append("PHOTOMETRIC=RGB")
    driver = gdal.GetDriverByName("GTiff")
    scan = driver.Create(path, sheet.width, sheet.height, len(bands),
                         gdal.GDT_Byte, options)
    for k, image in enumerate(bands):
        scan.GetRasterBand(k + 1).WriteArray(image)
    if sheet.kind == "palette":
        table = gdal.ColorTable()
        for k, colour in enumerate(PALETTE):
            table.SetColorEntry(k, colour + (255,))
        scan.GetRasterBand(1).SetRasterColorTable(table)
    scan = None
    # No .aux.xml: the scan holds all it has.
    if os.path.exists(path + ".aux.xml"):
        os.remove(path + ".aux.xml")


def table_text(sheet):
    header = ('%s,"Serie %s, Blatt %d/%d",TK5 %d,"Contex HD 5450",'
              '02.03.2004,%s,GK3' % (sheet.name, KEY, sheet.row + 1,
                                     sheet.column + 1,
                                     4000 + 100 * sheet.row + sheet.column,
                                     sheet.kind))
    return registration_line(header, sheet.points, "") + "\r\n"


def write_batch(folder, sheets, list_name="series.txt", scans=True):
    """Writes every sheet's scan (unless not `scans`) and table, shift.txt
    and the list."""
    os.makedirs(folder, exist_ok=True)
    for sheet in sheets:
        if scans:
            write_scan(os.path.join(folder, sheet.scan_name), sheet)
        with open(os.path.join(folder, sheet.name + ".tab"), "wb") as out:
            out.write(table_text(sheet).encode("latin-1"))
    with open(os.path.join(folder, "shift.txt"), "wb") as out:
        out.write(("%s,%s,%s\r\n\x1a" % (KEY, SHIFT[0], SHIFT[1])).encode())
    with open(os.path.join(folder, list_name), "wb") as out:
        out.write("".join(s.name + "\r\n" for s in sheets).encode() + b"\x1a")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.dirname(
                            os.path.abspath(__file__))), "series"))
    parser.add_argument("--columns", type=int, default=3)
    parser.add_argument("--rows", type=int, default=2)
    parser.add_argument("--kinds", default="grey,colour,palette,grey,bit,grey")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--pixels", type=int, default=200)
    parser.add_argument("--list", default="series.txt")
    parser.add_argument("--no-scans", action="store_true",
                        help="the tables alone, for a check")
    args = parser.parse_args()
    kinds = tuple(args.kinds.split(","))
    for kind in kinds:
        if kind not in KINDS:
            parser.error("no such kind: %s (%s)" % (kind, ", ".join(KINDS)))
    write_batch(args.folder, series(args.columns, args.rows, args.seed, kinds,
                                    pixels=args.pixels), args.list,
                not args.no_scans)


if __name__ == "__main__":
    main()
