"""Runs korveld:check through QGIS's Python API, as the toolbox does, and
prints as JSON what it reported and what QGIS made of its outputs:

    python3 run_in_qgis.py PLUGINS_FOLDER LIST

The last line of standard output: {"console": [...], "progress": [...],
"report": {...}, "footprints": {...}, ...}.
"""

import json
import sys

sys.dont_write_bytecode = True
plugins, list_path = sys.argv[1:3]
sys.path[:0] = ['/usr/share/qgis/python/plugins', '/usr/share/qgis/python',
                plugins]

from qgis.core import (QgsApplication, QgsProcessingFeedback,  # noqa: E402
                       QgsVectorLayer, QgsWkbTypes)

application = QgsApplication([], False)
application.initQgis()

from processing.core.Processing import Processing  # noqa: E402
import processing  # noqa: E402
import korveld  # noqa: E402

Processing.initialize()
plugin = korveld.classFactory(None)
plugin.initProcessing()


class Recorder(QgsProcessingFeedback):
    """The algorithm's log and progress, as the dialog would show them."""

    def __init__(self):
        super().__init__()
        self.console = []
        self.progress = []
        self.progressChanged.connect(self.progress.append)

    def pushConsoleInfo(self, info):  # noqa: N802
        self.console.append(info)


def described(path):
    layer = QgsVectorLayer(path, 'layer', 'ogr')
    return {
        'valid': layer.isValid(),
        'crs': layer.crs().authid(),
        'features': layer.featureCount(),
        'geometry': QgsWkbTypes.geometryDisplayString(layer.geometryType())
        if layer.isSpatial() else 'NoGeometry',
        'fields': [field.name() for field in layer.fields()],
    }


feedback = Recorder()
results = processing.run('korveld:check', {
    'INPUT': list_path, 'CRS': 'EPSG:31467', 'REPORT': 'TEMPORARY_OUTPUT',
    'FOOTPRINTS': 'TEMPORARY_OUTPUT'}, feedback=feedback)
report = described(results['REPORT'])
report['path'] = results['REPORT']
footprints = described(results['FOOTPRINTS'])
del footprints['fields']
print(json.dumps({'console': feedback.console, 'progress': feedback.progress,
                  'report': report, 'footprints': footprints,
                  'footprints_path': results['FOOTPRINTS']}))
application.exitQgis()
