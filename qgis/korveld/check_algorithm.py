"""korveld:check: `korveld --check` on a sheet list, its report loaded as a
table, its footprints as a polygon layer in the CRS, its overview as SVG,
and the counts of ok, flagged and failed sheets."""

import csv

from qgis.core import (QgsProcessing,
                       QgsProcessingOutputNumber,
                       QgsProcessingParameterBoolean,
                       QgsProcessingParameterFileDestination,
                       QgsProcessingParameterVectorDestination)

from .algorithm_base import KorveldAlgorithm
from .screen import CheckScreen


class CheckAlgorithm(KorveldAlgorithm):

    def name(self):
        return 'check'

    def displayName(self):  # noqa: N802
        return 'Check a batch of sheets'

    def shortHelpString(self):  # noqa: N802
        return (
            'Runs korveld --check on the sheet list, in its folder: every '
            "sheet's control points against its world file and against each "
            'other, without writing any world file. The report (CSV, or '
            'JSON) is loaded as a table, the footprints as a polygon layer in '
            'the CRS, and the overview is an SVG picture of the batch. Each '
            'sheet is ok, flagged (residual, inconsistent, rotated, origin, '
            'order, changed, shadowed, outside) or failed. POINTS writes '
            "NAME.points, for QGIS's georeferencer, beside each flagged "
            "sheet's table. korveld writes every file itself.")

    def initAlgorithm(self, config=None):  # noqa: N802
        self.add_input()
        self.add_fit_options()
        self.add_crs('Coordinate system of the map (--crs)')
        self.addParameter(QgsProcessingParameterBoolean(
            'POINTS', 'NAME.points beside each flagged sheet (--points)',
            defaultValue=False))
        self.addParameter(QgsProcessingParameterVectorDestination(
            'REPORT', 'Report (--report)', type=QgsProcessing.TypeVector,
            optional=True, createByDefault=True))
        self.addParameter(QgsProcessingParameterVectorDestination(
            'FOOTPRINTS', 'Footprints (--footprints)',
            type=QgsProcessing.TypeVectorPolygon, optional=True,
            createByDefault=True))
        self.addParameter(QgsProcessingParameterFileDestination(
            'OVERVIEW', 'Overview (--overview)',
            fileFilter='SVG files (*.svg)',
            optional=True, createByDefault=True))
        for name, description in (('OK', 'Sheets ok'),
                                  ('FLAGGED', 'Sheets flagged'),
                                  ('FAILED', 'Sheets failed')):
            self.addOutput(QgsProcessingOutputNumber(name, description))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        report = self.output_file(
            'REPORT', self.parameterAsOutputLayer(parameters, 'REPORT',
                                                  context))
        footprints = self.output_file(
            'FOOTPRINTS', self.parameterAsOutputLayer(parameters,
                                                      'FOOTPRINTS', context))
        overview = self.output_file(
            'OVERVIEW', self.parameterAsFileOutput(parameters, 'OVERVIEW',
                                                   context))
        arguments = ['--check'] + self.fit_arguments(parameters, context)
        crs = self.crs_arguments(parameters, context)
        for option, path in (('--report', report),
                             ('--footprints', footprints)):
            if path:
                arguments += [option, path]
        arguments += crs
        if overview:
            arguments += ['--overview', overview]
        if self.parameterAsBoolean(parameters, 'POINTS', context):
            arguments.append('--points')
        screen = CheckScreen()
        self.run_on_list(parameters, context, feedback, arguments,
                         screen)
        statuses = _report_statuses(report) or screen.statuses
        if footprints and not crs:
            feedback.pushWarning(
                'The footprints hold no coordinate system (no CRS given): '
                'QGIS takes them as WGS 84.')
        return {'REPORT': report, 'FOOTPRINTS': footprints,
                'OVERVIEW': overview, 'OK': statuses['ok'],
                'FLAGGED': statuses['flagged'], 'FAILED': statuses['failed']}


def _report_statuses(report):
    """The counts of the CSV report's status column, or None without one."""
    if not report or not report.lower().endswith('.csv'):
        return None
    statuses = {'ok': 0, 'flagged': 0, 'failed': 0}
    try:
        with open(report, newline='', encoding='utf-8') as records:
            for record in csv.DictReader(records):
                status = record.get('status')
                if status in statuses:
                    statuses[status] += 1
    except OSError:
        return None
    return statuses
