#!/usr/bin/env python3
"""Writes the example folder's inputs and derives its expected results.

The expected world files and transcript are computed here from korveld's
documented rules alone, with exact rational arithmetic, independently of
the program's code:

  - a slice is read as the nearest double of its decimal text;
  - a coordinate is that double times the double 1000, formed in extended
    precision (64-bit significand) and rounded once to a single;
  - differences, quotients and sums are formed from single operands, each
    operation rounded to 64 bits, and the result rounded once to a single;
  - real_text: sign position, the leading 16 digits rounded half up, then
    7 digits by the 8th digit alone, fixed or exponent form;
  - an origin line is the whole-number printed form with ".00", or else the
    sign position and the value with two decimals, ties to even.

It also writes a second batch, faults.txt, of sheets with deliberate
faults, and derives what `korveld --check faults.txt` reports for it
(expected/check/), again with exact rational arithmetic: the residuals
under the world file read back from its printed text, and a least-squares
affine fit solved exactly from its normal equations by elimination, and
the suspect point from the similarity fits of each three points, solved
the same way. Square roots, angles and the final figures are then taken in
double precision.

Run it from anywhere: python3 examples/tools/make_example.py
It rewrites examples/*.txt, examples/*.tab, the stale world file of the
second batch, and examples/expected/.
"""

import math

import os
import re
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
from fractions import Fraction

getcontext().prec = 200
HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.dirname(HERE)

# ---- data -------------------------------------------------------------------

# shift.txt: key, dy, dx. Written with the mix of quoting a user's editor
# leaves, CR LF line ends and the DOS end-of-file byte.
SHIFTS = [("K312", "12.5", "-7.25"), ("K314", "8", "4.5"),
          ("L405", "-3.75", "12.5"), ("M520", "0", "2")]
SHIFT_TEXT = ('"K312",12.5,-7.25\r\n'
              'K314, 8, 4.5\r\n'
              '"L405",-3.75,12.5\r\n'
              'M520,0,2\r\n'
              '\x1a')

# Every sheet: header (columns 1 to 104), the four control points (upper
# left, lower left, upper right, lower right) as (x km, y km, px, py) texts,
# what follows column 323 on the first line, and further lines.
SHEETS = [
    ("K3120001",
     'K3120001,"Rotenfels, Nord",TK25 6814,"EPSON GT-15000",14.03.1998,'
     '508 dpi,GK3',
     [("3456.789", "5678.901", "412.25", "388.50"),
      ("3456.789", "5667.651", "405.75", "9390.25"),
      ("3468.039", "5678.901", "9413.50", "395.00"),
      ("3468.039", "5667.651", "9407.00", "9396.75")],
     ', "rms 0.42 px"', ["; registriert 16.03.1998 H. Maier, GEOREF 2.1"]),
    ("K3120002",
     'K3120002,"Rotenfels, Sued",TK25 6914,"EPSON GT-15000",14.03.1998,'
     '508 dpi,GK3',
     [("3468.039", "5678.901", "398.75", "402.00"),
      ("3468.039", "5667.651", "401.25", "9404.00"),
      ("3479.289", "5678.901", "9400.75", "399.50"),
      ("3479.289", "5667.651", "9403.25", "9401.50")],
     '', []),
    # No row for K313: the shift of K312 carries over.
    ("K3130017",
     'K3130017,"Am ""Hohen Stein""",TK25 6815,"HP ScanJet 4c",02.04.1998,'
     '508 dpi,GK3',
     [("3479.289", "5678.901", "420.00", "380.00"),
      ("3479.289", "5667.651", "420.00", "9380.00"),
      ("3490.539", "5678.901", "9420.00", "380.00"),
      ("", "", "", "")],
     '', ["; Punkt 4 nicht gemessen"]),
    ("L4050003",
     'L4050003,"Haldenbach",DGK5 4401,"Contex FSC 8000",21.09.1999,'
     '400 dpi,UTM32 ohne Zone',
     [("456.789", "5512.345", "312.50", "287.25"),
      ("456.789", "5506.845", "310.00", "4687.25"),
      ("462.289", "5512.345", "4712.50", "289.75"),
      ("462.289", "5506.845", "4710.00", "4689.75")],
     ', "rms 0.18 px", "ok"', []),
    ("L4050004",
     'L4050004,"Haldenbach, Ost",DGK5 4402,"Contex FSC 8000",21.09.1999,'
     '400 dpi,UTM32 ohne Zone',
     [("462.289", "5512.345", "305.00", "290.50"),
      ("462.289", "5506.845", "303.75", "4691.25"),
      ("467.789", "5512.345", "4706.25", "292.00"),
      ("467.789", "5506.845", "4705.00", "4692.75")],
     '', ["; Blattschnitt nach Erlass 1997"]),
    ("M5200101",
     'M5200101,"Talsperre",TK10 2031,"Vidar Titan",07.11.2001,'
     '300 dpi,UTM32 mit Zone',
     [("32456.789", "5623.456", "355.00", "341.50"),
      ("32456.789", "5617.956", "352.50", "4741.50"),
      ("32462.289", "5623.456", "4755.00", "344.00"),
      ("32462.289", "5617.956", "4752.50", "4744.00")],
     '', []),
    ("K3140009",
     'K3140009,"Lindenau",TK25 6816,"EPSON GT-15000",30.06.1998,'
     '508 dpi,GK3',
     [("3501.234", "5612.345", "401.00", "395.00"),
      ("3501.234", "5601.095", "399.00", "9397.00"),
      ("3512.484", "5612.345", "9403.00", "397.00"),
      ("3512.484", "5601.095", "9401.00", "9399.00")],
     ',"Blatt geklebt"', []),
]
SHEET_LIST_TEXT = ("K3120001\r\nK3120002\r\nK3130017\r\n"
                   '"L4050003"\r\nL4050004\r\nM5200101, K3140009\r\n\x1a')
SHEET_NAMES = [sheet[0] for sheet in SHEETS]

# ---- the registration line --------------------------------------------------

def registration_line(header, points, tail):
    line = [" "] * 323
    def put(column, width, text, right=True):
        field = text.rjust(width) if right else text.ljust(width)
        assert len(field) == width, text
        line[column - 1:column - 1 + width] = field
    assert len(header) <= 104, (len(header), header)
    put(1, 105, header + ",", right=False)
    for k, (x, y, px, py) in enumerate(points):
        o = 59 * k
        put(106 + o, 10, x)
        put(116 + o, 1, ",")
        put(117 + o, 10, y)
        put(127 + o, 3, ",  ", right=False)
        put(130 + o, 8, px)
        put(138 + o, 1, ",")
        put(139 + o, 8, py)
        if k < 3:
            put(147 + o, 18, ',"P%d"' % (k + 1), right=False)
    return "".join(line) + tail

# ---- arithmetic -------------------------------------------------------------

def round_bits(q, bits):
    """q rounded to `bits` significant bits, to nearest, ties to even."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    unit = Fraction(2) ** (e - bits + 1)
    n, rest = divmod(a, unit)
    rest = rest / unit
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return sign * n * unit

def ext(q):
    return round_bits(q, 64)

def single(q):
    assert abs(q) < Fraction(2) ** 128
    return round_bits(q, 24)

def text_to_number(text):
    """The nearest double of the leading number; 0 without one."""
    match = re.match(r" *([+-]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][+-]?\d+)?)", text)
    if not match:
        return Fraction(0)
    return round_bits(Fraction(match.group(1).replace("D", "E")
                               .replace("d", "e")), 53)

def mid_part(line, start, width):
    return line[start - 1:start - 1 + width]

def read_points(line):
    points = []
    for k in range(4):
        o = 59 * k
        x = single(ext(text_to_number(mid_part(line, 106 + o, 10)) * 1000))
        y = single(ext(text_to_number(mid_part(line, 117 + o, 10)) * 1000))
        px = single(text_to_number(mid_part(line, 130 + o, 8)))
        py = single(text_to_number(mid_part(line, 139 + o, 8)))
        points.append((x, y, px, py))
    return points

def georeference(points, dy, dx):
    (x1, y1, px1, py1), (x2, y2, px2, py2), (x3, y3, px3, py3), _ = points
    size_x = single(ext(ext(x3 - x1) / ext(px3 - px1)))
    size_y = single(ext(ext(y1 - y2) / ext(py2 - py1)))
    return size_x, size_y, single(ext(x1 + dx)), single(ext(y1 + dy))

# ---- text forms -----------------------------------------------------------

def leading_digits(a, count):
    """The first `count` significant digits of a > 0, rounded half up at
    the next digit, as (digit string, exponent of the last digit)."""
    k = 0
    while Fraction(10) ** (k + 1) <= a:
        k += 1
    while Fraction(10) ** k > a:
        k -= 1
    e = k - count + 1
    scaled = a / Fraction(10) ** e
    n = int(scaled)
    if scaled - n >= Fraction(1, 2):
        n += 1
    if n == 10 ** count:
        n //= 10
        e += 1
    return str(n), e

def real_text(v):
    sign = "-" if v < 0 else " "
    if v == 0:
        return " 0"
    digits, e = leading_digits(abs(v), 16)
    while len(digits) > 1 and digits.endswith("0"):
        digits, e = digits[:-1], e + 1
    if len(digits) > 7:
        e += len(digits) - 7
        up = digits[7] >= "5"
        n = int(digits[:7]) + (1 if up else 0)
        digits = str(n)
        if len(digits) == 8:
            digits, e = digits[:7], e + 1
    while len(digits) > 1 and digits.endswith("0"):
        digits, e = digits[:-1], e + 1
    n = len(digits)
    if abs(e) > 7 or e + n > 7:
        text = digits[0] + ("." + digits[1:] if n > 1 else "") + "E"
        magnitude = e + n - 1
        text += ("+" if magnitude >= 0 else "-") + "%02d" % abs(magnitude)
        return sign + text
    p = e + n
    if p >= n:
        return sign + digits + "0" * (p - n)
    if p > 0:
        return sign + digits[:p] + "." + digits[p:]
    return sign + "." + "0" * (-p) + digits

def origin_text(v):
    text = real_text(v)
    if "." not in text and "E" not in text:
        return text + ".00"
    exact = Decimal(v.numerator) / Decimal(v.denominator)
    two = abs(exact).quantize(Decimal("0.01"), rounding=ROUND_HALF_EVEN)
    return ("-" if v < 0 else " ") + "%s" % two

def world_file(reference):
    size_x, size_y, origin_x, origin_y = reference
    indent = " " * 8
    return (indent + real_text(size_x) + " \r\n" +
            "         0.0\r\n" * 2 +
            indent + real_text(single(size_y * -1)) + " \r\n" +
            indent + origin_text(origin_x) + "\r\n" +
            indent + origin_text(origin_y) + "\r\n" +
            "\x1a\r\n")

# ---- self-check of the text forms against known values --------------------

def check_text_forms():
    f = lambda x: single(Fraction(x))
    table = [("0.25", " .25"), ("-0.25", "-.25"), ("2.5", " 2.5"),
             ("1000", " 1000"), ("3456789", " 3456789"),
             ("12345678", " 1.234568E+07"), ("10000000", " 1E+07"),
             ("16777216", " 1.677722E+07"), ("0.0001", " .0001"),
             ("0.00001", " .00001"), ("0.0000001", " .0000001"),
             ("0.00000001", " 1E-08"), ("0.01234567", " 1.234567E-02"),
             ("0", " 0"), ("1", " 1"), ("-1", "-1"), ("0.1", " .1"),
             ("123456.25", " 123456.3"), ("1234567.5", " 1234568"),
             ("-1234567.5", "-1234568"), ("1234.5678", " 1234.568")]
    for value, text in table:
        assert real_text(f(value)) == text, (value, real_text(f(value)))
    assert real_text(single(Fraction(1, 3))) == " .3333333"
    assert real_text(single(Fraction(2, 3))) == " .6666667"
    for value, text in [("123456", " 123456.00"), ("123456.5", " 123456.50"),
                        ("12345678", " 12345678.00"),
                        ("-567891.25", "-567891.25"), ("0.75", " 0.75")]:
        assert origin_text(f(value)) == text, (value, origin_text(f(value)))

# ---- the second batch: sheets with faults ---------------------------------

# A block of 3 x 3 sheets of 2 km, 1600 pixels of 1.25 m, north-west first,
# no shift row (so the shift stays 0). Each good sheet has its points at the
# corners, point 1 at pixel (0, 0). Some carry a deliberate fault.
TOLERANCE = Fraction(1, 2)
ROTATION_DEGREES = 0.35

def corner_points(column, row):
    x0 = Fraction(3530) + 2 * column
    y0 = Fraction(5700) - 2 * row
    km = lambda v: "%.3f" % float(v)
    return [[km(x0), km(y0), "0", "0"],
            [km(x0), km(y0 - 2), "0", "1600"],
            [km(x0 + 2), km(y0), "1600", "0"],
            [km(x0 + 2), km(y0 - 2), "1600", "1600"]]

def rotated(points):
    t = math.radians(ROTATION_DEGREES)
    out = []
    for x, y, px, py in points:
        u, v = float(px), float(py)
        out.append([x, y, "%.2f" % (u * math.cos(t) - v * math.sin(t)),
                    "%.2f" % (u * math.sin(t) + v * math.cos(t))])
    return out

def fault_sheets():
    sheets = []
    faults = {
        2: "typo in point 4",
        4: "rotated scan",
        6: "point 1 away from the upper-left pixel",
        7: "points 3 and 4 exchanged",
        5: "world file of an older registration",
        8: "registration table missing",
    }
    for number in range(1, 10):
        row, column = divmod(number - 1, 3)
        name = "N601%04d" % number
        points = corner_points(column, row)
        if number == 2:
            points[3][0] = points[3][0][:-2] + "80"    # 3534.000 -> 3534.080
        elif number == 4:
            points = rotated(points)
        elif number == 6:
            points = [[x, y, "%.2f" % (float(px) + 52.5),
                       "%.2f" % (float(py) + 47.25)]
                      for x, y, px, py in points]
        elif number == 7:
            points[2], points[3] = points[3], points[2]
        header = ('%s,"Neuhof %d",TK10 %d,"Contex FSC 8000",05.05.2003,'
                  '203 dpi,GK3' % (name, number, 3530 + number))
        sheets.append((name, header, [tuple(p) for p in points],
                       faults.get(number, "")))
    return sheets

FAULT_LIST_TEXT = ("N6010001\r\nN6010002\r\nN6010003\r\nN6010004\r\n"
                   "N6010005\r\nN6010006\r\nN6010007\r\nN6010008\r\n"
                   "N6010009\r\n\x1a")
MISSING_SHEET = "N6010008"
STALE_SHEET = "N6010005"
# The world file of N6010005 from an earlier registration, with a shift
# that has since been dropped.
STALE_WORLD_FILE = ("        1.25 \r\n         0.0\r\n         0.0\r\n"
                    "       -1.25 \r\n        3532002.50\r\n"
                    "        5697997.50\r\n\x1a\r\n")

FLAG_NAMES = ["residual", "inconsistent", "rotated", "origin", "order",
              "changed", "shadowed", "outside", "shift", "failed"]

def read_back(text):
    """The six values of a world file's text, as a GIS reads them: each line
    as the nearest double."""
    lines = text.split("\r\n")[:6]
    return [Fraction(float(line)) for line in lines]

def solve(m, r):
    """Solves the square system m z = r exactly by Gaussian elimination."""
    n = len(m)
    a = [row[:] + [r[i]] for i, row in enumerate(m)]
    for c in range(n):
        pivot = next(i for i in range(c, n) if a[i][c] != 0)
        a[c], a[pivot] = a[pivot], a[c]
        for i in range(n):
            if i != c and a[i][c] != 0:
                f = a[i][c] / a[c][c]
                a[i] = [a[i][j] - f * a[c][j] for j in range(n + 1)]
    return [a[i][n] / a[i][i] for i in range(n)]

def suspect_point(maps, pixels):
    """For a sheet whose points disagree: the point (1 to 4) whose removal leaves the other three within the
    tolerance of their least-squares similarity x = s px + t py + c,
    y = t px - s py + d, while it lies farther off; "" when no single point
    does. Distances in pixels, compared as exact squares."""
    explaining = []
    for out in range(4):
        rows, values = [], []
        for k in range(4):
            if k != out:
                px, py = pixels[k]
                rows += [[px, py, Fraction(1), Fraction(0)],
                         [-py, px, Fraction(0), Fraction(1)]]
                values += [maps[k][0], maps[k][1]]
        normal = [[sum(r[i] * r[j] for r in rows) for j in range(4)]
                  for i in range(4)]
        right = [sum(r[i] * v for r, v in zip(rows, values))
                 for i in range(4)]
        s, t, c, d = solve(normal, right)
        def far(k):
            px, py = pixels[k]
            ox = s * px + t * py + c - maps[k][0]
            oy = t * px - s * py + d - maps[k][1]
            return (ox * ox + oy * oy) / (s * s + t * t) > TOLERANCE ** 2
        if far(out) and not any(far(k) for k in range(4) if k != out):
            explaining.append(out + 1)
    return explaining[0] if len(explaining) == 1 else ""

def crosses(ring):
    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    def cross(a, b, c, d):
        return (orient(a, b, c) * orient(a, b, d) < 0 and
                orient(c, d, a) * orient(c, d, b) < 0)
    return (cross(ring[0], ring[1], ring[2], ring[3]) or
            cross(ring[1], ring[2], ring[3], ring[0]))

def check_figures(points, dy, dx, world_text, on_disk):
    """The report record of a sheet: a dict of field name to value, numbers
    as floats."""
    a, _, _, e, c, f = read_back(world_text)
    maps = [(x + dx, y + dy) for x, y, _, _ in points]
    pixels = [(px, py) for _, _, px, py in points]
    residuals = [(c + a * px - mx, f + e * py - my)
                 for (mx, my), (px, py) in zip(maps, pixels)]
    squares = [(rx / a) ** 2 + (ry / e) ** 2 for rx, ry in residuals]
    record = {"pixel_size_x": a, "pixel_size_y": -e,
              "origin_x": c, "origin_y": f,
              "rms_px": math.sqrt(sum(squares) / 4),
              "max_residual_px": math.sqrt(max(squares))}
    # The fit, from the normal equations of X = a0 + a1 px + a2 py.
    n = [[Fraction(4), sum(p for p, _ in pixels), sum(q for _, q in pixels)]]
    n.append([n[0][1], sum(p * p for p, _ in pixels),
              sum(p * q for p, q in pixels)])
    n.append([n[0][2], n[1][2], sum(q * q for _, q in pixels)])
    def rhs(values):
        return [sum(values), sum(v * p for v, (p, _) in zip(values, pixels)),
                sum(v * q for v, (_, q) in zip(values, pixels))]
    fx = solve(n, rhs([mx for mx, _ in maps]))
    fy = solve(n, rhs([my for _, my in maps]))
    rotation = math.atan2(float(fy[1]), float(fx[1]))
    scale_x = math.hypot(float(fx[1]), float(fy[1]))
    scale_y = math.hypot(float(fx[2]), float(fy[2]))
    fit_distances = []
    for (mx, my), (px, py) in zip(maps, pixels):
        ox = fx[0] + fx[1] * px + fx[2] * py - mx
        oy = fy[0] + fy[1] * px + fy[2] * py - my
        fit_distances.append(math.hypot(float(ox) / scale_x,
                                        float(oy) / scale_y))
    record.update({"fit_rotation_deg": math.degrees(rotation),
                   "fit_scale_x": scale_x, "fit_scale_y": scale_y,
                   "fit_max_residual_px": max(fit_distances)})
    for k, ((x, y, px, py), (rx, ry)) in enumerate(zip(points, residuals)):
        for name, value in (("x", x), ("y", y), ("px", px), ("py", py),
                            ("residual_x", rx), ("residual_y", ry)):
            record["%s_%d" % (name, k + 1)] = value
    extent = max(math.hypot(float(p[0] - q[0]), float(p[1] - q[1]))
                 for p in pixels for q in pixels)
    ring = lambda v: [v[0], v[2], v[3], v[1]]
    flags = {
        "residual": max(squares) > TOLERANCE ** 2,
        "inconsistent": max(fit_distances) > TOLERANCE,
        "rotated": 2 * extent * math.sin(abs(rotation) / 2) > TOLERANCE,
        "origin": pixels[0][0] ** 2 + pixels[0][1] ** 2 > TOLERANCE ** 2,
        "order": a <= 0 or e >= 0 or crosses(ring(maps)) or
                 crosses(ring(pixels)),
        "changed": on_disk is not None and
                   read_back(on_disk) != read_back(world_text),
    }
    record["flags"] = [name for name in FLAG_NAMES if flags.get(name)]
    record["suspect_point"] = (suspect_point(maps, pixels)
                               if flags["inconsistent"] else "")
    record["status"] = "flagged" if record["flags"] else "ok"
    return record

REPORT_FIELDS = (["sheet", "status", "error", "error_text", "flags",
                  "pixel_size_x", "pixel_size_y", "origin_x", "origin_y",
                  "rms_px", "max_residual_px", "fit_rotation_deg",
                  "fit_scale_x", "fit_scale_y", "fit_max_residual_px"] +
                 ["%s_%d" % (name, k) for k in range(1, 5)
                  for name in ("x", "y", "px", "py", "residual_x",
                               "residual_y")] +
                 ["scan", "scan_width", "scan_height", "georef_source",
                  "suspect_point", "shift_key", "shift_dx", "shift_dy",
                  "overlaps"])

def report_line(record):
    fields = []
    for name in REPORT_FIELDS:
        value = record.get(name, "")
        if isinstance(value, list):
            value = ";".join(value)
        elif isinstance(value, (Fraction, float)):
            value = repr(float(value))
        fields.append(str(value))
    return ",".join(fields)

def screen_line(record):
    line = (record["sheet"] + "  ").ljust(10) + record["status"].ljust(9)
    if record["status"] == "failed":
        return line + "%d %s: %s" % (record["error"], record["error_text"],
                                     record["error_file"])
    line += "max %.2f px  rotation %.3f deg" % (record["max_residual_px"],
                                                 record["fit_rotation_deg"])
    if record["flags"]:
        line += " " + "".join(" " + flag for flag in record["flags"])
    if record["suspect_point"]:
        line += "  point %d?" % record["suspect_point"]
    return line

def write_fault_batch():
    write("faults.txt", FAULT_LIST_TEXT)
    write(STALE_SHEET + ".TFW", STALE_WORLD_FILE)
    records = []
    for name, header, points, _ in fault_sheets():
        if name == MISSING_SHEET:
            records.append({"sheet": name, "status": "failed", "error": 53,
                            "error_text": "File not found",
                            "error_file": name + ".tab",
                            "flags": ["failed"],
                            "shift_dx": 0.0, "shift_dy": 0.0})
            continue
        line = registration_line(header, points, "")
        write(name + ".tab", line + "\r\n")
        stored = read_points(line)
        world_text = world_file(georeference(stored, 0, 0))
        on_disk = STALE_WORLD_FILE if name == STALE_SHEET else None
        record = check_figures(stored, Fraction(0), Fraction(0), world_text,
                               on_disk)
        record["sheet"] = name
        # No sheet of the batch has a key: each keeps (0, 0), unflagged.
        record.update({"shift_dx": 0.0, "shift_dy": 0.0})
        records.append(record)
    screen = "enter filename of mapsheet list" + "faults.txt\r\n"
    screen += "".join(screen_line(r) + "\r\n" for r in records)
    counts = [sum(r["status"] == s for r in records)
              for s in ("ok", "flagged", "failed")]
    screen += "%d sheets: %d ok, %d flagged, %d failed\r\n" % (
        len(records), *counts)
    write(os.path.join("expected", "check", "screen.txt"), screen)
    report = ",".join(REPORT_FIELDS) + "\r\n"
    report += "".join(report_line(r) + "\r\n" for r in records)
    write(os.path.join("expected", "check", "report.csv"), report)

# ---- output -----------------------------------------------------------------

def write(name, text):
    with open(os.path.join(FOLDER, name), "wb") as out:
        out.write(text.encode("latin-1"))

def main():
    check_text_forms()
    write("shift.txt", SHIFT_TEXT)
    write("sheets.txt", SHEET_LIST_TEXT)
    shifts = {key: (single(Fraction(dy)), single(Fraction(dx)))
              for key, dy, dx in reversed(SHIFTS)}
    screen = "enter filename of mapsheet list" + "sheets.txt\r\n"
    screen += real_text(Fraction(len(SHIFTS) + 1)) + " \r\n"
    dy = dx = Fraction(0)
    for name, header, points, tail, more in SHEETS:
        line = registration_line(header, points, tail)
        assert len(line) >= 323
        write(name + ".tab", "".join(l + "\r\n" for l in [line] + more))
        screen += name + "\r\n" + name + ".tab\r\n" + name + ".tfw\r\n"
        if name[:4] in shifts:
            dy, dx = shifts[name[:4]]
        reference = georeference(read_points(line), dy, dx)
        write(os.path.join("expected", name + ".TFW"), world_file(reference))
    write(os.path.join("expected", "screen.txt"), screen)
    write_fault_batch()

if __name__ == "__main__":
    main()
