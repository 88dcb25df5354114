"""korveld:worldfiles: the conversion of a sheet list, its world files
written by korveld (fitted with FIT, the scans' coordinate system with
CRS), the counts of the sheets converted, not written and failed, and a
table (SHEETS) of the sheets not written or failed."""

from qgis.core import (QgsCoordinateReferenceSystem,
                       QgsFeature,
                       QgsFeatureSink,
                       QgsField,
                       QgsFields,
                       QgsProcessing,
                       QgsProcessingOutputNumber,
                       QgsProcessingParameterBoolean,
                       QgsProcessingParameterFeatureSink,
                       QgsWkbTypes)
from qgis.PyQt.QtCore import QVariant

from .algorithm_base import KorveldAlgorithm
from .screen import ConversionScreen


class WorldFilesAlgorithm(KorveldAlgorithm):

    def name(self):
        return 'worldfiles'

    def displayName(self):  # noqa: N802
        return 'Write world files'

    def shortHelpString(self):  # noqa: N802
        return (
            'Runs korveld on the sheet list, in its folder: a world file '
            '(NAME.TFW) for every sheet. FIT writes each from the fit of all '
            'four control points (rotation and true origin); a sheet whose '
            'points disagree keeps its earlier world file. CRS gives each '
            "scan NAME.tif its coordinate system in its GDAL sidecar. With "
            'KEEP_GOING a sheet that fails does not end the run. SHEETS lists '
            'the sheets not written or failed.')

    def initAlgorithm(self, config=None):  # noqa: N802
        self.add_input()
        self.add_fit_options()
        self.addParameter(QgsProcessingParameterBoolean(
            'KEEP_GOING', 'A sheet that fails does not end the run '
            '(--keep-going)', defaultValue=False))
        self.add_crs("The scans' coordinate system, in their sidecars (--crs)",
                     optional=not self.needs_crs)
        self.add_more_parameters()
        self.addParameter(QgsProcessingParameterFeatureSink(
            'SHEETS', 'Sheets not written or failed',
            type=QgsProcessing.TypeVector, optional=True,
            createByDefault=True))
        for name, description in (('CONVERTED', 'Sheets converted'),
                                  ('NOT_WRITTEN', 'Sheets not written'),
                                  ('FAILED', 'Sheets failed')):
            self.addOutput(QgsProcessingOutputNumber(name, description))

    # What an algorithm that is a conversion with more outputs adds.
    needs_crs = False

    def add_more_parameters(self):
        pass

    def more_arguments(self, parameters, context):
        return []

    def more_results(self, parameters, context, finished):
        return {}

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        arguments = self.fit_arguments(parameters, context)
        if self.parameterAsBoolean(parameters, 'KEEP_GOING', context):
            arguments.append('--keep-going')
        arguments += self.crs_arguments(parameters, context)
        arguments += self.more_arguments(parameters, context)
        screen = ConversionScreen()
        finished = self.run_on_list(parameters, context, feedback, arguments,
                                    screen)
        converted, not_written, failed = screen.counts()
        if finished.status == 1 and not (not_written or failed):
            feedback.pushWarning('korveld ended with exit status 1; its lines '
                                 'above say why.')
        # The table only now, so that a run refused before its first sheet
        # leaves no file behind.
        fields = QgsFields()
        fields.append(QgsField('sheet', QVariant.String))
        fields.append(QgsField('status', QVariant.String))
        fields.append(QgsField('error', QVariant.Int))
        fields.append(QgsField('reason', QVariant.String))
        sink, sheets = self.parameterAsSink(
            parameters, 'SHEETS', context, fields, QgsWkbTypes.NoGeometry,
            QgsCoordinateReferenceSystem())
        for row in screen.left_out if sink is not None else ():
            feature = QgsFeature(fields)
            feature.setAttributes(list(row))
            sink.addFeature(feature, QgsFeatureSink.FastInsert)
        results = {'SHEETS': sheets, 'CONVERTED': converted,
                   'NOT_WRITTEN': not_written, 'FAILED': failed}
        results.update(self.more_results(parameters, context, finished))
        return results
