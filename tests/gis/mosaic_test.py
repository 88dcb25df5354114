"""The mosaic of a batch of turned scans with collars, read back with GDAL's
own bindings, QGIS and a COG made of it: inside the neatlines it shows
each scan where its fitted world file puts it, the collars are
transparent, and no seam is left along the edges the sheets share.

    python3 tests/gis/mosaic_test.py KORVELD
"""

import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The sources stay as they are: no __pycache__ beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "tools"))
import make_series  # noqa: E402
import numpy  # noqa: E402
from osgeo import gdal  # noqa: E402

KORVELD = None
QGIS_PROCESS = "/usr/bin/qgis_process.bin"
COLUMNS, ROWS = 7, 5
# Not listed: a block of 2 x 2 sheets in the grid's lower right, whose
# neighbours' collars reach into it.
HOLE = {(row, column) for row in (3, 4) for column in (5, 6)}


def world_file_transform(path):
    """GDAL's geotransform of a world file, from its text alone."""
    with open(path) as text:
        a, d, b, e, c, f = (float(line) for line in text.read().split()[:6])
    return (c - a / 2 - b / 2, a, b, f - d / 2 - e / 2, d, e)


class Mosaic(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        cls.folder = tempfile.mkdtemp()
        every = make_series.series(COLUMNS, ROWS, seed=7,
                                   kinds=make_series.KINDS)
        make_series.write_batch(cls.folder, every)
        cls.sheets = [s for s in every if (s.row, s.column) not in HOLE]
        assert len(cls.sheets) >= 30
        with open(os.path.join(cls.folder, "series.txt"), "wb") as out:
            out.write(b"".join(s.name.encode() + b"\r\n" for s in cls.sheets))
        cls.conversion = subprocess.run(
            [KORVELD, "--fit", "--crs", "EPSG:31467", "--mosaic", "series.vrt",
             "series.txt"],
            cwd=cls.folder, stdin=subprocess.DEVNULL, capture_output=True)
        cls.mosaic = gdal.Open(os.path.join(cls.folder, "series.vrt"))
        cls.transform = cls.mosaic.GetGeoTransform()
        cls.cells = cls.mosaic.ReadAsArray()  # bands, rows, columns
        cls.scans = {}
        for sheet in cls.sheets:
            scan = gdal.Open(os.path.join(cls.folder, sheet.scan_name))
            band = scan.GetRasterBand(1)
            table = band.GetColorTable()
            cls.scans[sheet.name] = (
                scan.ReadAsArray().reshape(scan.RasterCount, scan.RasterYSize,
                                           scan.RasterXSize),
                [table.GetColorEntry(k)[:3] for k in range(table.GetCount())]
                if table else None,
                world_file_transform(
                    os.path.join(cls.folder, sheet.name + ".TFW")))

    @classmethod
    def tearDownClass(cls):
        cls.mosaic = None
        shutil.rmtree(cls.folder)

    def cell_of(self, e, n):
        left, size, _, top, _, _ = self.transform
        return (int(math.floor((e - left) / size)),
                int(math.floor((top - n) / size)))

    def centre_of(self, column, row):
        left, size, _, top, _, _ = self.transform
        return left + (column + 0.5) * size, top - (row + 0.5) * size

    def sheet_at(self, e, n):
        for sheet in self.sheets:
            if sheet.west < e < sheet.east and sheet.south < n < sheet.north:
                return sheet
        return None

    def test_the_run_writes_the_mosaic(self):
        self.assertEqual(self.conversion.returncode, 0, self.conversion.stdout.decode())
        self.assertRegex(self.conversion.stdout.decode(),
                         r"series\.vrt: 31 sheets, 0 left out, \d+ x \d+ "
                         r"cells of 4\.\d+\r\n$")
        self.assertEqual(self.mosaic.GetSpatialRef().GetAuthorityCode(None),
                         "31467")
        # The finest pixel of the batch, on a grid aligned to it.
        finest = min(min(math.hypot(t[1], t[4]), math.hypot(t[2], t[5]))
                     for _, _, t in self.scans.values())
        left, size, _, top, _, _ = self.transform
        self.assertAlmostEqual(size, finest, delta=1e-9)
        self.assertAlmostEqual(left / size, round(left / size), delta=1e-6)
        self.assertAlmostEqual(top / size, round(top / size), delta=1e-6)

    def test_inside_the_neatlines_the_mosaic_shows_the_scan(self):
        rng = random.Random(11)
        checked = 0
        while checked < 1000:
            sheet = rng.choice(self.sheets)
            column, row = self.cell_of(rng.uniform(sheet.west, sheet.east),
                                       rng.uniform(sheet.south, sheet.north))
            e, n = self.centre_of(column, row)
            owner = self.sheet_at(e, n)
            if owner is None:
                continue  # a cell of the outer rim whose centre is outside
            pixels, colours, transform = self.scans[owner.name]
            px, py = gdal.ApplyGeoTransform(gdal.InvGeoTransform(transform),
                                            e, n)
            cell = self.cells[:, row, column]
            where = "%s at %.2f %.2f" % (owner.name, px, py)
            self.assertEqual(cell[3], 255, where)
            if colours is not None:
                # Nearest pixel: a colour of the table, exactly.
                index = pixels[0, int(math.floor(py)), int(math.floor(px))]
                self.assertEqual(tuple(cell[:3]), colours[index], where)
            else:
                # Bilinear: between the four pixels around the position.
                x, y = int(math.floor(px - 0.5)), int(math.floor(py - 0.5))
                around = pixels[:, y:y + 2, x:x + 2].reshape(
                    pixels.shape[0], -1).astype(int)
                for k in range(3):
                    band = around[k % pixels.shape[0]]
                    self.assertGreaterEqual(int(cell[k]), band.min() - 1, where)
                    self.assertLessEqual(int(cell[k]), band.max() + 1, where)
            checked += 1

    def test_the_collars_are_transparent(self):
        rng = random.Random(12)
        size = self.transform[1]
        west = min(s.west for s in make_series.series(COLUMNS, ROWS, seed=7)
                   if (s.row, s.column) in HOLE)
        north = max(s.north for s in make_series.series(COLUMNS, ROWS, seed=7)
                    if (s.row, s.column) in HOLE)
        on_a_scan = 0
        for _ in range(1000):
            # Into the hole from its edges, up to 80 m: where the collars
            # of the sheets around it lie.
            if rng.random() < 0.5:
                e = west + rng.uniform(2 * size, 80)
                n = north - rng.uniform(2 * size, 2000 - 2 * size)
            else:
                e = west + rng.uniform(2 * size, 2000 - 2 * size)
                n = north - rng.uniform(2 * size, 80)
            self.assertIsNone(self.sheet_at(e, n))
            column, row = self.cell_of(e, n)
            self.assertEqual(self.cells[3, row, column], 0, (e, n))
            for name, (pixels, _, transform) in self.scans.items():
                px, py = gdal.ApplyGeoTransform(
                    gdal.InvGeoTransform(transform), e, n)
                if 0 <= px < pixels.shape[2] and 0 <= py < pixels.shape[1]:
                    on_a_scan += 1
                    break
        self.assertGreater(on_a_scan, 500)

    def shared_edges(self, sheets):
        """Each edge two listed sheets share: (vertical?, at, from, to)."""
        at = {(s.row, s.column): s for s in sheets}
        edges = []
        for (row, column), sheet in at.items():
            if (row, column + 1) in at:
                edges.append((True, sheet.east, sheet.south, sheet.north))
            if (row + 1, column) in at:
                edges.append((False, sheet.south, sheet.west, sheet.east))
        return edges

    def seam_holes(self, alpha):
        """Cells the shared edges cross, and points 1 px either side of
        them, that are transparent; and how many were looked at."""
        size = self.transform[1]
        holes = looked = 0
        for vertical, at, start, end in self.shared_edges(self.sheets):
            steps = int((end - start) / size)
            for k in range(2, steps - 1):
                along = start + k * size
                for off in (-size, 0, size):
                    e, n = (at + off, along) if vertical else (along, at + off)
                    column, row = self.cell_of(e, n)
                    looked += 1
                    holes += alpha[row, column] == 0
        return holes, looked

    def test_no_seam_along_shared_edges(self):
        holes, looked = self.seam_holes(self.cells[3])
        self.assertGreater(looked, 10000)
        self.assertEqual(holes, 0)

    def test_a_cutline_on_the_neatline_itself_leaves_a_dotted_seam(self):
        # The same sheets cut by their neatlines alone, unmoved: GDAL's
        # warper then drops many of the cells a shared edge crosses.
        folder = tempfile.mkdtemp()
        try:
            for name in os.listdir(self.folder):
                if name.endswith(".vrt"):
                    shutil.copy(os.path.join(self.folder, name), folder)
            for sheet in self.sheets:
                path = os.path.join(folder, sheet.name + ".vrt")
                _, _, transform = self.scans[sheet.name]
                inverse = gdal.InvGeoTransform(transform)
                ring = [gdal.ApplyGeoTransform(inverse, e, n) for e, n in (
                    (sheet.west, sheet.north), (sheet.east, sheet.north),
                    (sheet.east, sheet.south), (sheet.west, sheet.south),
                    (sheet.west, sheet.north))]
                with open(path) as text:
                    vrt = text.read()
                vrt = re.sub(r"<Cutline>.*</Cutline>", "<Cutline>POLYGON ((%s))"
                             "</Cutline>" % ",".join("%r %r" % tuple(p) for p in ring),
                             vrt)
                vrt = vrt.replace(">" + sheet.scan_name + "<",
                                  ">" + os.path.join(self.folder,
                                                     sheet.scan_name) + "<")
                vrt = vrt.replace('relativeToVRT="1">' + self.folder,
                                  'relativeToVRT="0">' + self.folder)
                with open(path, "w") as text:
                    text.write(vrt)
            plain = gdal.Open(os.path.join(folder, "series.vrt"))
            holes, looked = self.seam_holes(plain.GetRasterBand(4).ReadAsArray())
            plain = None
            self.assertGreater(holes, looked // 20)
        finally:
            shutil.rmtree(folder)

    def test_the_folder_can_be_moved(self):
        moved = tempfile.mkdtemp()
        try:
            target = os.path.join(moved, "elsewhere")
            shutil.copytree(self.folder, target)
            copy = gdal.Open(os.path.join(target, "series.vrt"))
            self.assertTrue(numpy.array_equal(copy.ReadAsArray(), self.cells))
            copy = None
        finally:
            shutil.rmtree(moved)

    def test_gdal_translate_makes_a_valid_cog(self):
        cog = os.path.join(self.folder, "series.tif")
        made = subprocess.run(["gdal_translate", "-q", "-of", "COG",
                               "series.vrt", "series.tif"], cwd=self.folder,
                              capture_output=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        from osgeo_utils.samples import validate_cloud_optimized_geotiff
        warnings, errors, _ = validate_cloud_optimized_geotiff.validate(cog)
        self.assertEqual(errors, [])
        tiff = gdal.Open(cog)
        self.assertEqual(tiff.GetSpatialRef().GetAuthorityCode(None), "31467")
        self.assertTrue(numpy.array_equal(tiff.ReadAsArray(), self.cells))
        tiff = None
        os.remove(cog)

    @unittest.skipUnless(os.path.exists(QGIS_PROCESS), "no QGIS")
    def test_qgis_loads_it_in_its_crs(self):
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                           HOME=self.folder)
        run = subprocess.run(
            [QGIS_PROCESS, "run", "native:rasterlayerproperties",
             "--INPUT=series.vrt", "--BAND=1"],
            cwd=self.folder, env=environment, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("CRS_AUTHID:\tEPSG:31467", run.stdout)
        self.assertIn("BAND_COUNT:\t4", run.stdout)
        self.assertIn("WIDTH_IN_PIXELS:\t%d" % self.mosaic.RasterXSize,
                      run.stdout)


if __name__ == "__main__":
    KORVELD = os.path.abspath(sys.argv.pop(1))
    gdal.UseExceptions()
    unittest.main()
