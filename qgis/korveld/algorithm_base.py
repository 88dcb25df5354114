"""What the korveld algorithms share: the list file in, the options they
pass on as korveld spells them, output files that korveld writes itself,
and the run with its progress and korveld's own words for a failure."""

import os

from qgis.core import (QgsCoordinateReferenceSystem,
                       QgsProcessingAlgorithm,
                       QgsProcessingException,
                       QgsProcessingParameterBoolean,
                       QgsProcessingParameterCrs,
                       QgsProcessingParameterEnum,
                       QgsProcessingParameterFile,
                       QgsProcessingParameterNumber)

from .executable import korveld_program
from .korveld_run import run_korveld
from .screen import estimated_sheet_count

PIXEL_IS_CHOICES = ['point', 'area']
DEFAULT_TOLERANCE = 0.5

# Outputs that QGIS would write through a data provider; korveld writes its
# files itself, so an output must be a file name.
_PROVIDER_PREFIXES = ('memory:', 'ogr:', 'postgis:', 'postgres:',
                      'spatialite:', 'delimitedtext:', 'mssql:', 'oracle:')


class KorveldAlgorithm(QgsProcessingAlgorithm):
    """An algorithm that runs korveld once on the list INPUT, in its
    folder."""

    # The options of korveld that the algorithm needs beyond 1.2.0's.
    needed_options = ()

    def createInstance(self):  # noqa: N802
        return type(self)()

    def add_input(self):
        self.addParameter(QgsProcessingParameterFile(
            'INPUT', 'Sheet list (korveld works in its folder)',
            behavior=QgsProcessingParameterFile.File,
            fileFilter='Sheet lists (*.txt *.TXT *.lst *.LST);;All files (*)'))

    def add_fit_options(self):
        self.addParameter(QgsProcessingParameterBoolean(
            'FIT', 'World files from the fit of all four points (--fit)',
            defaultValue=False))
        self.addParameter(QgsProcessingParameterEnum(
            'PIXEL_IS', "A table's pixel (0, 0) is the pixel's (--pixel-is)",
            options=['point: centre', 'area: corner'], defaultValue=0))
        self.addParameter(QgsProcessingParameterNumber(
            'TOLERANCE', 'Tolerance in pixels (--tolerance)',
            type=QgsProcessingParameterNumber.Double,
            defaultValue=DEFAULT_TOLERANCE, minValue=0.0))

    def add_crs(self, description, optional=True):
        self.addParameter(QgsProcessingParameterCrs(
            'CRS', description, optional=optional))

    def fit_arguments(self, parameters, context):
        """--fit, --pixel-is and --tolerance as given; the last two only
        when they differ from korveld's defaults, which korveld takes only
        with --check or --fit and says so."""
        arguments = []
        if self.parameterAsBoolean(parameters, 'FIT', context):
            arguments.append('--fit')
        pixel_is = PIXEL_IS_CHOICES[
            self.parameterAsEnum(parameters, 'PIXEL_IS', context)]
        if pixel_is != PIXEL_IS_CHOICES[0]:
            arguments += ['--pixel-is', pixel_is]
        tolerance = self.parameterAsDouble(parameters, 'TOLERANCE', context)
        if tolerance != DEFAULT_TOLERANCE:
            arguments += ['--tolerance', repr(tolerance)]
        return arguments

    def crs_arguments(self, parameters, context):
        """--crs as korveld takes it: the CRS's authority code (EPSG:31467),
        or its WKT for one that has none."""
        if parameters.get('CRS') in (None, ''):
            return []
        crs = self.parameterAsCrs(parameters, 'CRS', context)
        if not crs.isValid():
            return []
        code = crs.authid()
        if not code or code.upper().startswith('USER:'):
            code = crs.toWkt(QgsCoordinateReferenceSystem.WKT_PREFERRED)
        return ['--crs', code]

    def list_path(self, parameters, context):
        """The list INPUT, absolute."""
        return os.path.abspath(
            self.parameterAsFile(parameters, 'INPUT', context))

    def output_file(self, name, path):
        """The output `name` as a file for korveld to write (absolute), or
        None when the output is not asked for."""
        if not path:
            return None
        if path.lower().startswith(_PROVIDER_PREFIXES):
            raise QgsProcessingException(
                '{}: korveld writes this output itself, so it must be a file '
                'name, not {}'.format(name, path))
        return os.path.abspath(path)

    def run_on_list(self, parameters, context, feedback, arguments, screen):
        """Runs korveld with `arguments` and the list INPUT, its screen read
        by `screen` (whose take() says when a sheet begins); returns the
        finished run, or raises korveld's own words for a failure."""
        program = korveld_program(self.needed_options)
        listed = self.list_path(parameters, context)
        folder, list_name = os.path.split(listed)
        total = estimated_sheet_count(listed)

        def on_line(line):
            if screen.take(line):
                feedback.setProgress(min(99.0, 100.0 * screen.sheets / total))

        finished = run_korveld(program, arguments + ['--', list_name],
                               folder, feedback, on_line)
        if finished.canceled:
            raise QgsProcessingException(
                'Canceled: korveld was stopped with SIGTERM (exit status {}); '
                'every file it was writing keeps its earlier contents'.format(
                    finished.status))
        if finished.status not in (0, 1):
            raise QgsProcessingException(korveld_failure(finished))
        feedback.setProgress(100.0)
        return finished


def korveld_failure(finished):
    """A failed run in korveld's words: its message on standard error (a
    usage error, a refused output), else the error report that ended its
    screen."""
    status = finished.status
    if status < 0:
        return 'korveld was killed by signal {}'.format(-status)
    said = _first_paragraph(finished.errors) or _last_lines(finished.screen)
    if status > 128 and not said:
        return 'korveld was stopped by signal {} (exit status {})'.format(
            status - 128, status)
    return 'korveld ended with exit status {}: {}'.format(status, said)


def _first_paragraph(lines):
    paragraph = []
    for line in lines:
        if not line.strip():
            if paragraph:
                break
            continue
        paragraph.append(line)
    return '\n'.join(paragraph)


def _last_lines(lines):
    """The screen's last paragraph: an error report follows a blank line."""
    said = []
    for line in reversed(lines):
        if not line.strip():
            if said:
                break
            continue
        said.insert(0, line)
    return '\n'.join(said)
