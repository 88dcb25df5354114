"""The Processing provider `korveld`: its algorithms, its one setting and
the file formats of the outputs that korveld writes itself."""

import os

from qgis.PyQt.QtGui import QIcon
from qgis.core import QgsProcessingProvider

from processing.core.ProcessingConfig import ProcessingConfig, Setting

from .algorithms import all_algorithms
from .executable import EXECUTABLE_SETTING, PLUGIN_VERSION

_ICON = os.path.join(os.path.dirname(__file__), 'icon.svg')


class KorveldProvider(QgsProcessingProvider):

    def id(self):
        return 'korveld'

    def name(self):
        return 'korveld'

    def longName(self):  # noqa: N802
        return 'korveld {}: world files for scanned map sheets'.format(
            PLUGIN_VERSION)

    def icon(self):
        return QIcon(_ICON)

    def load(self):
        ProcessingConfig.settingIcons[self.name()] = self.icon()
        ProcessingConfig.addSetting(Setting(
            self.name(), EXECUTABLE_SETTING,
            'korveld executable (empty: korveld on the PATH)', '',
            valuetype=Setting.FILE))
        ProcessingConfig.readSettings()
        self.refreshAlgorithms()
        return True

    def unload(self):
        ProcessingConfig.removeSetting(EXECUTABLE_SETTING)

    def loadAlgorithms(self):  # noqa: N802
        for algorithm in all_algorithms():
            self.addAlgorithm(algorithm)

    # korveld writes its footprints as GeoJSON and its report as CSV (or
    # JSON); a temporary output of either takes that form.
    def supportedOutputVectorLayerExtensions(self):  # noqa: N802
        return ['geojson', 'json', 'csv']

    def supportedOutputTableExtensions(self):  # noqa: N802
        return ['csv']

    def defaultVectorFileExtension(self, hasGeometry=True):  # noqa: N802,N803
        return 'geojson' if hasGeometry else 'csv'

    # korveld's mosaic is a GDAL VRT.
    def supportedOutputRasterLayerExtensions(self):  # noqa: N802
        return ['vrt']

    def defaultRasterFileExtension(self):  # noqa: N802
        return 'vrt'
