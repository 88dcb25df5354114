"""The korveld plugin: a Processing provider that runs the korveld program."""


def classFactory(iface):  # noqa: N802 (the name QGIS calls)
    from .plugin import KorveldPlugin
    return KorveldPlugin()
