"""The sheet index of a batch, read back with GDAL's own bindings: EPSG:4326,
counter-clockwise rings of 9 decimals, each neatline corner back in the
map's CRS within 1 cm, and the OpenIndexMaps properties of conversions
and checks.

    python3 tests/gis/index_test.py KORVELD
"""

import json
import math
import os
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
from osgeo import gdal, ogr, osr  # noqa: E402

KORVELD = None


class Index(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        cls.folder = tempfile.mkdtemp()
        cls.sheets = make_series.series(6, 5, seed=4)
        make_series.write_batch(cls.folder, cls.sheets)
        os.remove(os.path.join(cls.folder, cls.sheets[1].scan_name))
        # A copy of the first sheet's table: it lands on the first sheet.
        shutil.copy(os.path.join(cls.folder, cls.sheets[0].name + ".tab"),
                    os.path.join(cls.folder, "T6310101.tab"))
        with open(os.path.join(cls.folder, "series.txt"), "wb") as out:
            out.write(b"".join(s.name.encode() + b"\r\n" for s in cls.sheets)
                      + b"T6310101\r\n")
        cls.to_map = osr.CoordinateTransformation(
            cls.srs(4326), cls.srs(31467))

    @staticmethod
    def srs(code):
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(code)
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
        return srs

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def korveld(self, *arguments):
        return subprocess.run([KORVELD, *arguments], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True)

    def index_of(self, *arguments):
        name = "index.geojson"
        path = os.path.join(self.folder, name)
        if os.path.exists(path):
            os.remove(path)
        run = self.korveld("--fit", "--crs", "EPSG:31467", "--index", name,
                           *arguments, "series.txt")
        self.assertTrue(os.path.exists(path), run.stdout.decode())
        with open(path) as text:
            document = text.read()
        return run, document, json.loads(document)

    def check_geometry(self, document, collection):
        self.assertNotIn("crs", collection)
        # At least 7 decimals: 9 in every position.
        for number in re.findall(r"^\s*(-?\d+\.\d+),?$", document, re.M):
            self.assertEqual(len(number.split(".")[1]), 9, number)
        source = gdal.OpenEx(os.path.join(self.folder, "index.geojson"),
                             gdal.OF_VECTOR)
        layer = source.GetLayer(0)
        self.assertEqual(layer.GetSpatialRef().GetAuthorityCode(None), "4326")
        by_name = {s.name: s for s in self.sheets}
        by_name["T6310101"] = self.sheets[0]
        seen = 0
        for feature in layer:
            sheet = by_name[feature.GetField("label")]
            ring = feature.GetGeometryRef().GetGeometryRef(0)
            points = [ring.GetPoint_2D(k) for k in range(ring.GetPointCount())]
            self.assertEqual(points[0], points[-1])
            area = sum(a[0] * b[1] - b[0] * a[1]
                       for a, b in zip(points, points[1:]))
            self.assertGreater(area, 0, "counter-clockwise")
            lons = [p[0] for p in points]
            lats = [p[1] for p in points]
            self.assertEqual(feature.GetField("west"), min(lons))
            self.assertEqual(feature.GetField("east"), max(lons))
            self.assertEqual(feature.GetField("south"), min(lats))
            self.assertEqual(feature.GetField("north"), max(lats))
            back = [self.to_map.TransformPoint(lon, lat)[:2]
                    for lon, lat in points]
            for corner in ((sheet.west, sheet.north), (sheet.west, sheet.south),
                           (sheet.east, sheet.south), (sheet.east, sheet.north)):
                nearest = min(math.dist(corner, p) for p in back)
                self.assertLess(nearest, 0.01, (sheet.name, corner))
            # Every piece between two points stays within 1 m of the edge.
            for (a, b) in zip(points, points[1:]):
                x, y = self.to_map.TransformPoint((a[0] + b[0]) / 2,
                                                  (a[1] + b[1]) / 2)[:2]
                away = min(abs(x - sheet.west), abs(x - sheet.east),
                           abs(y - sheet.south), abs(y - sheet.north))
                self.assertLess(away, 1.0)
            seen += 1
        return seen

    def test_a_conversions_index(self):
        run, document, collection = self.index_of()
        self.assertEqual(run.returncode, 0, run.stdout.decode())
        self.assertEqual(self.check_geometry(document, collection), 31)
        properties = {f["properties"]["label"]: f["properties"]
                      for f in collection["features"]}
        first = self.sheets[0].name
        self.assertEqual(properties[first]["fileName"], first + ".tif")
        self.assertTrue(properties[first]["available"])
        self.assertEqual(list(properties[first]), [
            "label", "fileName", "west", "east", "north", "south",
            "available"])
        no_scan = properties[self.sheets[1].name]
        self.assertNotIn("fileName", no_scan)
        self.assertFalse(no_scan["available"])
        self.assertFalse(properties["T6310101"]["available"])

    def test_a_checks_index(self):
        run, document, collection = self.index_of("--check")
        self.assertEqual(run.returncode, 1, "the copy overlaps")
        self.assertEqual(self.check_geometry(document, collection), 31)
        properties = {f["properties"]["label"]: f["properties"]
                      for f in collection["features"]}
        # Flagged overlap: no longer available.
        self.assertFalse(properties[self.sheets[0].name]["available"])
        self.assertFalse(properties["T6310101"]["available"])
        self.assertTrue(properties[self.sheets[2].name]["available"])
        self.assertFalse(properties[self.sheets[1].name]["available"])

    def test_the_iiif_address_with_an_image_service(self):
        _, _, collection = self.index_of(
            "--annotations", "a.json", "--image-service",
            "https://iiif.example.org/iiif/3/{scan}")
        properties = {f["properties"]["label"]: f["properties"]
                      for f in collection["features"]}
        first = self.sheets[0].name
        self.assertEqual(properties[first]["iiifUrl"],
                         "https://iiif.example.org/iiif/3/%s.tif" % first)
        self.assertNotIn("iiifUrl", properties[self.sheets[1].name])


if __name__ == "__main__":
    KORVELD = os.path.abspath(sys.argv.pop(1))
    gdal.UseExceptions()
    unittest.main()
