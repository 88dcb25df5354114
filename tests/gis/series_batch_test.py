"""The series generator's batch, as korveld and GDAL see it: every sheet
checks ok, and the fitted world files place each scan's neatline corners
where the generator put them.

    python3 tests/gis/series_batch_test.py KORVELD
"""

import os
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
from osgeo import gdal  # noqa: E402

KORVELD = None


class SeriesBatch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.sheets = make_series.series(6, 5, kinds=make_series.KINDS)
        make_series.write_batch(cls.folder, cls.sheets)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def korveld(self, *arguments):
        return subprocess.run([KORVELD, *arguments], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True)

    def test_every_sheet_checks_ok(self):
        run = self.korveld("--check", "--fit", "--crs", "EPSG:31467",
                           "series.txt")
        self.assertEqual(run.returncode, 0, run.stdout.decode())
        self.assertIn(b"30 sheets: 30 ok, 0 flagged, 0 failed", run.stdout)

    def test_scans_of_each_kind(self):
        for sheet, kind in zip(self.sheets[:4], make_series.KINDS):
            scan = gdal.Open(os.path.join(self.folder, sheet.scan_name))
            band = scan.GetRasterBand(1)
            # GDAL gives a one-bit TIFF a colour table of black and white.
            bands, colours, bits = {"grey": (1, 0, None),
                                    "colour": (3, 0, None),
                                    "palette": (1, 256, None),
                                    "bit": (1, 2, "1")}[kind]
            self.assertEqual(scan.RasterCount, bands, kind)
            table = band.GetColorTable()
            self.assertEqual(table.GetCount() if table else 0, colours, kind)
            self.assertEqual(
                band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE"), bits, kind)

    def test_fitted_world_files_place_the_neatlines(self):
        run = self.korveld("--fit", "--crs", "EPSG:31467", "series.txt")
        self.assertEqual(run.returncode, 0, run.stdout.decode())
        for sheet in self.sheets:
            scan = gdal.Open(os.path.join(self.folder, sheet.scan_name))
            self.assertEqual(scan.GetSpatialRef().GetAuthorityCode(None),
                             "31467")
            inverse = gdal.InvGeoTransform(scan.GetGeoTransform())
            corners = ((sheet.west, sheet.north), (sheet.west, sheet.south),
                       (sheet.east, sheet.north), (sheet.east, sheet.south))
            for (e, n), point in zip(corners, sheet.points):
                # GDAL's pixel (0, 0) is the corner of the upper-left pixel,
                # the tables' the centre.
                col, row = gdal.ApplyGeoTransform(inverse, e, n)
                true_px, true_py = sheet.pixel_position(e, n)
                self.assertAlmostEqual(col - 0.5, true_px, delta=0.2)
                self.assertAlmostEqual(row - 0.5, true_py, delta=0.2)


if __name__ == "__main__":
    KORVELD = os.path.abspath(sys.argv.pop(1))
    gdal.UseExceptions()
    unittest.main()
