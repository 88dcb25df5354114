"""korveld:mosaic: the conversion with `--mosaic FILE.vrt`: the world
files, each scan's sidecar with the CRS, and the batch's scans warped
north-up into one mosaic, each cut to its neatline, loaded as a raster
layer. korveld writes the mosaic and its sheets' VRTs itself, in the
list's folder or one below it."""

import os

from qgis.core import (QgsProcessing,
                       QgsProcessingException,
                       QgsProcessingOutputLayerDefinition,
                       QgsProcessingParameterNumber,
                       QgsProcessingParameterRasterDestination)

from .worldfiles_algorithm import WorldFilesAlgorithm


class MosaicAlgorithm(WorldFilesAlgorithm):

    needed_options = ('--mosaic',)
    needs_crs = True

    def name(self):
        return 'mosaic'

    def displayName(self):  # noqa: N802
        return 'Build a mosaic of the scans'

    def shortHelpString(self):  # noqa: N802
        return (
            'Runs korveld --mosaic on the sheet list, in its folder: the '
            'world files as korveld:worldfiles writes them, and the scans '
            'warped north-up into one mosaic (a GDAL VRT), each cut to its '
            "neatline, loaded as a raster layer. The mosaic goes in the "
            "list's folder or one below it, beside its sheets' VRTs. "
            'RESOLUTION is its cell size (0: the finest of the sheets).')

    def add_more_parameters(self):
        self.addParameter(QgsProcessingParameterNumber(
            'RESOLUTION', "Cell size (0: the sheets' finest) (--resolution)",
            type=QgsProcessingParameterNumber.Double, defaultValue=0.0,
            minValue=0.0))
        self.addParameter(QgsProcessingParameterRasterDestination(
            'MOSAIC', 'Mosaic (--mosaic)'))

    def more_arguments(self, parameters, context):
        given = parameters.get('MOSAIC')
        if isinstance(given, QgsProcessingOutputLayerDefinition):
            given = given.sink.staticValue()
        mosaic = self.output_file(
            'MOSAIC', self.parameterAsOutputLayer(parameters, 'MOSAIC',
                                                  context))
        if given == QgsProcessing.TEMPORARY_OUTPUT or mosaic is None:
            raise QgsProcessingException(
                "MOSAIC: korveld writes the mosaic and its sheets' VRTs in "
                "the list's folder or a folder below it; give it a file "
                'there, such as {}'.format(self.example_name(parameters,
                                                            context)))
        self.mosaic = mosaic
        # korveld takes the mosaic's name from its current folder, the
        # list's, and refuses one that leads out of it.
        folder = os.path.dirname(self.list_path(parameters, context))
        arguments = ['--mosaic', os.path.relpath(
            os.path.join(os.path.realpath(os.path.dirname(mosaic)),
                         os.path.basename(mosaic)),
            os.path.realpath(folder))]
        resolution = self.parameterAsDouble(parameters, 'RESOLUTION', context)
        if resolution:
            arguments += ['--resolution', repr(resolution)]
        return arguments

    def example_name(self, parameters, context):
        listed = self.list_path(parameters, context)
        return os.path.splitext(listed)[0] + '.vrt'

    def more_results(self, parameters, context, finished):
        # A run without a sheet in the mosaic writes none, and says so.
        return {'MOSAIC': self.mosaic if os.path.isfile(self.mosaic)
                else None}
