"""Which korveld program the algorithms run, and whether it is one they
can use: found by the provider's setting KORVELD_EXECUTABLE or on the PATH,
and at least the version this plugin was made with (`korveld --version`:
"korveld 1.2.0" on its first line)."""

import os
import re
import shutil
import subprocess

from qgis.core import QgsProcessingException

from processing.core.ProcessingConfig import ProcessingConfig

EXECUTABLE_SETTING = 'KORVELD_EXECUTABLE'
PLUGIN_VERSION = '1.2.0'
NEEDED_VERSION = (1, 2, 0)

_VERSION_LINE = re.compile(r'korveld (\d+)\.(\d+)\.(\d+)\b')


def _setting():
    value = ProcessingConfig.getSetting(EXECUTABLE_SETTING)
    return str(value).strip() if value else ''


def _located():
    """The path of the korveld to run, or a QgsProcessingException that
    says what was looked for."""
    named = _setting()
    if named:
        if not os.path.isfile(named):
            raise QgsProcessingException(
                'korveld not found: the provider setting {} names {}, which '
                'is no file'.format(EXECUTABLE_SETTING, named))
        if not os.access(named, os.X_OK):
            raise QgsProcessingException(
                'korveld not usable: the provider setting {} names {}, '
                'which is not executable'.format(EXECUTABLE_SETTING, named))
        return named
    found = shutil.which('korveld')
    if found is None:
        raise QgsProcessingException(
            'korveld not found: looked for "korveld" on the PATH ({}), and '
            'the provider setting {} is empty. Install korveld, or name it '
            'in Settings > Options > Processing > Providers > korveld.'
            .format(os.environ.get('PATH', ''), EXECUTABLE_SETTING))
    return found


def _ask(path, argument):
    """What `path argument` prints, or an exception naming the program."""
    try:
        done = subprocess.run([path, argument], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60, check=False)
    except (OSError, subprocess.SubprocessError) as error:
        raise QgsProcessingException(
            'korveld not usable: {} {} could not be run: {}'.format(
                path, argument, error))
    return done.returncode, done.stdout.decode('utf-8', 'replace')


def korveld_program(needed_options=()):
    """The korveld to run: its path, checked to be version 1.2.0 or later
    and to know each of `needed_options` (by its --help)."""
    path = _located()
    status, text = _ask(path, '--version')
    first_line = text.splitlines()[0] if text else ''
    match = _VERSION_LINE.match(first_line)
    if status != 0 or match is None:
        raise QgsProcessingException(
            'korveld not usable: {} --version gives no korveld version '
            '(status {}, first line "{}"); this plugin needs korveld {} or '
            'later'.format(path, status, first_line, PLUGIN_VERSION))
    version = tuple(int(part) for part in match.groups())
    found = '.'.join(match.groups())
    if version < NEEDED_VERSION:
        raise QgsProcessingException(
            'korveld too old: {} is version {}; this plugin needs korveld {} '
            'or later'.format(path, found, PLUGIN_VERSION))
    if needed_options:
        _, help_text = _ask(path, '--help')
        for option in needed_options:
            if not re.search(r'(^|\s|\[)' + re.escape(option) + r'\b',
                             help_text):
                raise QgsProcessingException(
                    'korveld too old: {} (version {}) has no {}; this '
                    'algorithm needs a korveld that has it'.format(
                        path, found, option))
    return path
