"""korveld:annotations: the batch published for IIIF viewers, `korveld
--check --annotations FILE.json`: one georeference annotation per sheet
with a scan, its points in WGS 84, its image at the address the template
gives. As a check, the run writes no world file and no sidecar."""

import json

from qgis.core import (QgsProcessingOutputNumber,
                       QgsProcessingParameterEnum,
                       QgsProcessingParameterFileDestination,
                       QgsProcessingParameterNumber,
                       QgsProcessingParameterString)

from .algorithm_base import KorveldAlgorithm
from .screen import CheckScreen

IMAGE_API_VERSIONS = ['2', '3']
DEFAULT_IMAGE_API = '3'
DEFAULT_IMAGE_SCALE = 1.0


class AnnotationsAlgorithm(KorveldAlgorithm):

    needed_options = ('--annotations',)

    def name(self):
        return 'annotations'

    def displayName(self):  # noqa: N802
        return 'Publish IIIF georeference annotations'

    def shortHelpString(self):  # noqa: N802
        return (
            'Runs korveld --check --annotations on the sheet list, in its '
            'folder: an IIIF annotation page (JSON) with one georeference '
            "annotation per sheet with a scan, its control points in WGS 84 "
            "through the map's CRS, for viewers such as Allmaps. "
            'IMAGE_SERVICE is the address of each scan on the image server, '
            'with {name} (the sheet) or {scan} (the scan file) filled in. '
            'The check writes no world file; korveld writes the page itself.')

    def initAlgorithm(self, config=None):  # noqa: N802
        self.add_input()
        self.add_fit_options()
        self.add_crs('Coordinate system of the map (--crs)', optional=False)
        self.addParameter(QgsProcessingParameterString(
            'IMAGE_SERVICE', "The scans' IIIF image service address, with "
            '{name} or {scan} (--image-service)'))
        self.addParameter(QgsProcessingParameterEnum(
            'IMAGE_SERVICE_TYPE', "The image server's IIIF Image API "
            'version (--image-service-type)', options=IMAGE_API_VERSIONS,
            defaultValue=IMAGE_API_VERSIONS.index(DEFAULT_IMAGE_API)))
        self.addParameter(QgsProcessingParameterNumber(
            'IMAGE_SCALE', "The served images' size per pixel of the scan "
            '(--image-scale)', type=QgsProcessingParameterNumber.Double,
            defaultValue=DEFAULT_IMAGE_SCALE, minValue=0.0, maxValue=1.0))
        self.addParameter(QgsProcessingParameterFileDestination(
            'ANNOTATIONS', 'Annotation page (--annotations)',
            fileFilter='IIIF annotation pages (*.json)'))
        for name, description in (
                ('ANNOTATED', 'Sheets annotated'), ('OK', 'Sheets ok'),
                ('FLAGGED', 'Sheets flagged'), ('FAILED', 'Sheets failed')):
            self.addOutput(QgsProcessingOutputNumber(name, description))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        page = self.output_file(
            'ANNOTATIONS', self.parameterAsFileOutput(parameters,
                                                      'ANNOTATIONS', context))
        arguments = ['--check'] + self.fit_arguments(parameters, context)
        arguments += self.crs_arguments(parameters, context)
        arguments += ['--annotations', page, '--image-service',
                      self.parameterAsString(parameters, 'IMAGE_SERVICE',
                                             context)]
        version = IMAGE_API_VERSIONS[
            self.parameterAsEnum(parameters, 'IMAGE_SERVICE_TYPE', context)]
        if version != DEFAULT_IMAGE_API:
            arguments += ['--image-service-type', version]
        scale = self.parameterAsDouble(parameters, 'IMAGE_SCALE', context)
        if scale != DEFAULT_IMAGE_SCALE:
            arguments += ['--image-scale', repr(scale)]
        screen = CheckScreen()
        self.run_on_list(parameters, context, feedback, arguments, screen)
        with open(page, encoding='utf-8') as written:
            annotated = len(json.load(written).get('items', []))
        return {'ANNOTATIONS': page, 'ANNOTATED': annotated,
                'OK': screen.statuses['ok'],
                'FLAGGED': screen.statuses['flagged'],
                'FAILED': screen.statuses['failed']}
