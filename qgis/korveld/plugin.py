"""The plugin's entry: adds the korveld provider to Processing and removes
it again. qgis_process calls initProcessing, the desktop initGui."""

from qgis.core import QgsApplication

from .provider import KorveldProvider


class KorveldPlugin:

    def __init__(self):
        self.provider = None

    def initProcessing(self):  # noqa: N802
        if self.provider is None:
            self.provider = KorveldProvider()
            QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):  # noqa: N802
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None
