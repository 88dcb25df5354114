"""korveld:index: the conversion with `--index FILE.geojson`: the world
files, each scan's sidecar with the CRS, and the batch's sheet index for
catalogues (OpenIndexMaps GeoJSON: each sheet's neatline in WGS 84, its
label, file and whether it is available), loaded as a polygon layer."""

import json
import os

from qgis.core import (QgsProcessing,
                       QgsProcessingOutputNumber,
                       QgsProcessingParameterVectorDestination)

from .worldfiles_algorithm import WorldFilesAlgorithm


class IndexAlgorithm(WorldFilesAlgorithm):

    needed_options = ('--index',)
    needs_crs = True

    def name(self):
        return 'index'

    def displayName(self):  # noqa: N802
        return 'Write the sheet index'

    def shortHelpString(self):  # noqa: N802
        return (
            'Runs korveld --index on the sheet list, in its folder: the world '
            'files as korveld:worldfiles writes them, and the sheet index '
            'for catalogues, OpenIndexMaps GeoJSON in WGS 84 (each sheet\'s '
            'neatline, label, scan file and whether it is available: '
            'converted, with a scan), loaded as a polygon layer. AVAILABLE '
            'counts the sheets available.')

    def add_more_parameters(self):
        self.addParameter(QgsProcessingParameterVectorDestination(
            'INDEX', 'Sheet index (--index)',
            type=QgsProcessing.TypeVectorPolygon))
        self.addOutput(QgsProcessingOutputNumber(
            'AVAILABLE', 'Sheets available in the index'))

    def more_arguments(self, parameters, context):
        self.index = self.output_file(
            'INDEX', self.parameterAsOutputLayer(parameters, 'INDEX',
                                                 context))
        return ['--index', self.index] if self.index else []

    def more_results(self, parameters, context, finished):
        if not self.index or not os.path.isfile(self.index):
            return {'INDEX': None, 'AVAILABLE': 0}
        with open(self.index, encoding='utf-8') as written:
            features = json.load(written).get('features', [])
        available = sum(1 for feature in features
                        if feature.get('properties', {}).get('available'))
        return {'INDEX': self.index, 'AVAILABLE': available}
