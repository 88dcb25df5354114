"""Runs a korveld algorithm through QGIS's Python API as the toolbox does,
its outputs loaded into the project, and prints as JSON what it reported
and the layers QGIS made of its outputs:

    python3 run_in_qgis.py PLUGINS_FOLDER ALGORITHM PARAMETERS_JSON

The last line of standard output: {"console": [...], "progress": [...],
"results": {...}, "layers": {OUTPUT: {...}, ...}}, a layer for each output
of the results that the project holds.
"""

import json
import sys

sys.dont_write_bytecode = True
plugins, algorithm, parameters = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path[:0] = ['/usr/share/qgis/python/plugins', '/usr/share/qgis/python',
                plugins]

from qgis.core import (QgsApplication, QgsMapLayerType,  # noqa: E402
                       QgsProcessingFeedback, QgsProject, QgsWkbTypes)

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


def described(layer):
    seen = {'valid': layer.isValid(), 'crs': layer.crs().authid()}
    if layer.type() == QgsMapLayerType.RasterLayer:
        seen.update(kind='raster', width=layer.width(),
                    height=layer.height(), bands=layer.bandCount())
    else:
        seen.update(
            kind='vector', features=layer.featureCount(),
            geometry=QgsWkbTypes.geometryDisplayString(layer.geometryType())
            if layer.isSpatial() else 'NoGeometry',
            fields=[field.name() for field in layer.fields()])
    return seen


feedback = Recorder()
results = processing.runAndLoadResults(algorithm, json.loads(parameters),
                                       feedback=feedback)
layers = {}
for name, value in results.items():
    loaded = [layer for layer in QgsProject.instance().mapLayers().values()
              if isinstance(value, str) and
              layer.source().split('|')[0] == value]
    if loaded:
        layers[name] = described(loaded[0])
print(json.dumps({'console': feedback.console, 'progress': feedback.progress,
                  'results': {name: value for name, value in results.items()
                              if isinstance(value, (str, int, float))},
                  'layers': layers}))
application.exitQgis()
