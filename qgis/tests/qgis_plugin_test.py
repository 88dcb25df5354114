"""The korveld plugin in QGIS itself, headless: qgis_process (Debian's
qgis_process.bin) against the plugin as `cmake --install` put it, each
test in a fresh home folder and QGIS profile of its own, so that tests run
in parallel and never touch a user's profile.

    python3 qgis/tests/qgis_plugin_test.py CASE     (CASE: Class.test_name)

The environment names what the build made (ctest sets it):
  KORVELD_QGIS_FIXTURE  the home folder that `cmake --install --prefix
                        HOME/.local` filled: bin/korveld and the plugin
  KORVELD_QGIS_PROCESS  qgis_process.bin
  KORVELD_QGIS_ZIP      korveld-qgis-VERSION.zip
  KORVELD_SOURCE        the source tree (examples/, examples/tools/)
  KORVELD_BUILD         the build folder, and KORVELD_CMAKE the cmake that
                        installs from it
"""

import csv
import filecmp
import json
import os
import runpy
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

# The sources stay as they are: no __pycache__ beside them.
sys.dont_write_bytecode = True

FIXTURE = os.environ.get('KORVELD_QGIS_FIXTURE', '')
QGIS_PROCESS = os.environ.get('KORVELD_QGIS_PROCESS', '')
ZIP = os.environ.get('KORVELD_QGIS_ZIP', '')
SOURCE = os.environ.get('KORVELD_SOURCE', '')
BUILD = os.environ.get('KORVELD_BUILD', '')
CMAKE = os.environ.get('KORVELD_CMAKE', 'cmake')

EXAMPLES = os.path.join(SOURCE, 'examples')
INSTALLED_KORVELD = os.path.join(FIXTURE, '.local', 'bin', 'korveld')
PROFILE = os.path.join('.local', 'share', 'QGIS', 'QGIS3', 'profiles',
                       'default')
INSTALLED_PLUGIN = os.path.join(FIXTURE, PROFILE, 'python', 'plugins',
                                'korveld')
# The folders a fresh machine's PATH holds: no user's python3 ahead of the
# system's, which QGIS's own Python would take for its home.
SYSTEM_PATH = '/usr/local/bin:/usr/bin:/bin'
TEMPORARY_MARK = '.korveld-'

sys.path.insert(0, os.path.join(EXAMPLES, 'tools'))
import make_series  # noqa: E402


class Profile:
    """A home folder with a fresh QGIS profile, the plugin in it."""

    def __init__(self, test, install=True):
        self.root = tempfile.mkdtemp(prefix='korveld-qgis-')
        test.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, 'home')
        self.plugins = os.path.join(self.home, PROFILE, 'python', 'plugins')
        self.temporary = os.path.join(self.root, 'tmp')
        self.runtime = os.path.join(self.root, 'run')
        os.makedirs(self.plugins)
        os.makedirs(self.temporary)
        os.makedirs(self.runtime, mode=0o700)
        self.path = os.path.dirname(INSTALLED_KORVELD) + ':' + SYSTEM_PATH
        if install:
            shutil.copytree(INSTALLED_PLUGIN,
                            os.path.join(self.plugins, 'korveld'))
            self.settings(enabled=True)

    def settings(self, enabled, executable=None):
        """Writes the profile's settings: the plugin enabled, as
        `qgis_process plugins enable` leaves it, and the provider's
        setting KORVELD_EXECUTABLE."""
        folder = os.path.join(self.home, PROFILE, 'QGIS')
        os.makedirs(folder, exist_ok=True)
        text = '[PythonPlugins]\nkorveld={}\n'.format(
            'true' if enabled else 'false')
        if executable is not None:
            text += '\n[Processing]\nConfiguration\\KORVELD_EXECUTABLE={}\n'\
                .format(executable)
        with open(os.path.join(folder, 'QGIS3.ini'), 'w') as ini:
            ini.write(text)

    def environment(self):
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith(('XDG_', 'QGIS', 'PYTHON'))}
        environment.update(HOME=self.home, TMPDIR=self.temporary,
                           XDG_RUNTIME_DIR=self.runtime, PATH=self.path,
                           QT_QPA_PLATFORM='offscreen', LC_ALL='C.UTF-8')
        return environment

    def qgis_process(self, *arguments, **options):
        return subprocess.run([QGIS_PROCESS, *arguments], cwd=self.root,
                              env=self.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=240, **options)

    def run(self, algorithm, **parameters):
        """qgis_process run ALGORITHM --json -- NAME=VALUE ...: the finished
        process and its JSON (None when it failed)."""
        words = ['{}={}'.format(name, value)
                 for name, value in parameters.items()]
        done = self.qgis_process('run', algorithm, '--json', '--', *words)
        answer = json.loads(done.stdout) if done.returncode == 0 else None
        return done, answer

    def popen(self, *arguments):
        return subprocess.Popen([QGIS_PROCESS, *arguments], cwd=self.root,
                                env=self.environment(),
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)


def copy_of(test, source):
    """A copy of the folder `source`, removed after the test."""
    root = tempfile.mkdtemp(prefix='korveld-batch-')
    test.addCleanup(shutil.rmtree, root, True)
    folder = os.path.join(root, 'batch')
    shutil.copytree(source, folder)
    return folder


def korveld_by_hand(folder, *arguments):
    return subprocess.run([INSTALLED_KORVELD, *arguments], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True)


def folder_files(folder):
    """Every file below `folder`, by its path below it."""
    found = {}
    for place, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(place, name)
            found[os.path.relpath(path, folder)] = path
    return found


def screen_lines(done):
    return done.stdout.decode('cp437').replace('\r\n', '\n').splitlines()


def failure_text(done):
    return done.stdout + done.stderr


def series_batch(test):
    """30 turned scans with collars, their tables, shift.txt and the list
    series.txt, in a folder of their own."""
    root = tempfile.mkdtemp(prefix='korveld-series-')
    test.addCleanup(shutil.rmtree, root, True)
    folder = os.path.join(root, 'batch')
    make_series.write_batch(folder,
                            make_series.series(6, 5, kinds=make_series.KINDS))
    return folder


class Listing(unittest.TestCase):

    def test_list_shows_the_provider_and_its_algorithms(self):
        profile = Profile(self)
        profile.settings(enabled=False)
        enabled = profile.qgis_process('plugins', 'enable', 'korveld')
        self.assertEqual(enabled.returncode, 0, failure_text(enabled))
        listed = profile.qgis_process('list')
        self.assertEqual(listed.returncode, 0, failure_text(listed))
        lines = listed.stdout.splitlines()
        self.assertIn('korveld', lines)
        self.assertIn('\tkorveld:check\tCheck a batch of sheets', lines)
        self.assertIn('\tkorveld:worldfiles\tWrite world files', lines)
        self.assertIn('\tkorveld:annotations\tPublish IIIF georeference '
                      'annotations', lines)
        self.assertIn('\tkorveld:mosaic\tBuild a mosaic of the scans', lines)
        self.assertIn('\tkorveld:index\tWrite the sheet index', lines)

    def test_parameters_and_outputs_have_the_names_scripts_rely_on(self):
        profile = Profile(self)
        expected = {
            'korveld:check': (
                {'INPUT', 'FIT', 'PIXEL_IS', 'TOLERANCE', 'CRS', 'POINTS',
                 'REPORT', 'FOOTPRINTS', 'OVERVIEW'},
                {'OK', 'FLAGGED', 'FAILED', 'REPORT', 'FOOTPRINTS',
                 'OVERVIEW'}),
            'korveld:worldfiles': (
                {'INPUT', 'FIT', 'PIXEL_IS', 'TOLERANCE', 'KEEP_GOING', 'CRS',
                 'SHEETS'},
                {'CONVERTED', 'NOT_WRITTEN', 'FAILED', 'SHEETS'}),
            'korveld:annotations': (
                {'INPUT', 'FIT', 'PIXEL_IS', 'TOLERANCE', 'CRS',
                 'IMAGE_SERVICE', 'IMAGE_SERVICE_TYPE', 'IMAGE_SCALE',
                 'ANNOTATIONS'},
                {'ANNOTATIONS', 'ANNOTATED', 'OK', 'FLAGGED', 'FAILED'}),
            'korveld:mosaic': (
                {'INPUT', 'FIT', 'PIXEL_IS', 'TOLERANCE', 'KEEP_GOING', 'CRS',
                 'RESOLUTION', 'MOSAIC', 'SHEETS'},
                {'MOSAIC', 'CONVERTED', 'NOT_WRITTEN', 'FAILED', 'SHEETS'}),
            'korveld:index': (
                {'INPUT', 'FIT', 'PIXEL_IS', 'TOLERANCE', 'KEEP_GOING', 'CRS',
                 'INDEX', 'SHEETS'},
                {'INDEX', 'AVAILABLE', 'CONVERTED', 'NOT_WRITTEN', 'FAILED',
                 'SHEETS'}),
        }
        for algorithm, (parameters, outputs) in expected.items():
            with self.subTest(algorithm=algorithm):
                done = profile.qgis_process('help', algorithm, '--json')
                self.assertEqual(done.returncode, 0, failure_text(done))
                details = json.loads(done.stdout)
                self.assertEqual(set(details['parameters']), parameters)
                self.assertEqual(set(details['outputs']), outputs)


class SameFilesAsByHand(unittest.TestCase):
    """An algorithm and korveld run by hand with the same options, each on
    a copy of one folder, leave the same files byte for byte."""

    def assert_same_folders(self, by_hand, by_qgis):
        hand, qgis = folder_files(by_hand), folder_files(by_qgis)
        self.assertEqual(sorted(qgis), sorted(hand))
        for name in hand:
            self.assertTrue(filecmp.cmp(hand[name], qgis[name], shallow=False),
                            name)

    def check_both_ways(self, source, list_name, options, parameters):
        """Runs `korveld --check OPTIONS --report report.csv --footprints
        batch.geojson --overview overview.svg LIST` by hand and korveld:check
        with PARAMETERS, the outputs in each folder; returns the
        algorithm's results and korveld's screen."""
        by_hand, by_qgis = copy_of(self, source), copy_of(self, source)
        outputs = ['--report', 'report.csv', '--footprints', 'batch.geojson',
                   '--overview', 'overview.svg']
        hand = korveld_by_hand(by_hand, '--check', *options, *outputs,
                               list_name)
        self.assertIn(hand.returncode, (0, 1), hand.stderr)
        done, answer = Profile(self).run(
            'korveld:check', INPUT=os.path.join(by_qgis, list_name),
            REPORT=os.path.join(by_qgis, 'report.csv'),
            FOOTPRINTS=os.path.join(by_qgis, 'batch.geojson'),
            OVERVIEW=os.path.join(by_qgis, 'overview.svg'), **parameters)
        self.assertEqual(done.returncode, 0, failure_text(done))
        self.assert_same_folders(by_hand, by_qgis)
        return answer, hand

    def worldfiles_both_ways(self, source, list_name, options, parameters,
                             algorithm='korveld:worldfiles'):
        """Runs korveld OPTIONS LIST by hand and ALGORITHM (a conversion)
        with PARAMETERS; returns its results, its SHEETS rows and
        korveld's run."""
        by_hand, by_qgis = copy_of(self, source), copy_of(self, source)
        hand = korveld_by_hand(by_hand, *options, list_name)
        self.assertIn(hand.returncode, (0, 1), hand.stderr)
        sheets = os.path.join(os.path.dirname(by_qgis), 'sheets.csv')
        parameters = {name: value.replace('FOLDER', by_qgis)
                      for name, value in parameters.items()}
        done, answer = Profile(self).run(
            algorithm, INPUT=os.path.join(by_qgis, list_name),
            SHEETS=sheets, **parameters)
        self.assertEqual(done.returncode, 0, failure_text(done))
        self.assert_same_folders(by_hand, by_qgis)
        with open(sheets, newline='', encoding='utf-8') as table:
            rows = [(row['sheet'], row['status'], row['error'], row['reason'])
                    for row in csv.DictReader(table)]
        return answer, rows, hand

    def test_check_on_the_example_folder(self):
        cases = [
            ('as given', ['--crs', 'EPSG:31467', '--points'],
             {'CRS': 'EPSG:31467', 'POINTS': 'true'}),
            ('fitted', ['--fit', '--pixel-is', 'area', '--tolerance', '0.25',
                        '--crs', 'EPSG:31467', '--points'],
             {'FIT': 'true', 'PIXEL_IS': '1', 'TOLERANCE': '0.25',
              'CRS': 'EPSG:31467', 'POINTS': 'true'}),
        ]
        for name, options, parameters in cases:
            with self.subTest(name):
                answer, hand = self.check_both_ways(EXAMPLES, 'faults.txt',
                                                    options, parameters)
                results = answer['results']
                self.assertEqual(
                    screen_lines(hand)[-1],
                    '9 sheets: {} ok, {} flagged, {} failed'.format(
                        results['OK'], results['FLAGGED'], results['FAILED']))
                # The log holds the screen, line by line, after the command.
                self.assertEqual(answer['log']['info'][1:],
                                 screen_lines(hand))

    def test_worldfiles_on_the_example_folder(self):
        answer, rows, _ = self.worldfiles_both_ways(EXAMPLES, 'sheets.txt',
                                                    [], {})
        results = answer['results']
        self.assertEqual((results['CONVERTED'], results['NOT_WRITTEN'],
                          results['FAILED']), (7, 0, 0))
        self.assertEqual(rows, [])
        answer, rows, _ = self.worldfiles_both_ways(
            EXAMPLES, 'faults.txt',
            ['--fit', '--keep-going', '--crs', 'EPSG:31467'],
            {'FIT': 'true', 'KEEP_GOING': 'true', 'CRS': 'EPSG:31467'})
        results = answer['results']
        self.assertEqual((results['CONVERTED'], results['NOT_WRITTEN'],
                          results['FAILED']), (6, 2, 1))
        self.assertEqual(rows, [
            ('N6010008', 'failed', '53', 'File not found: N6010008.tab'),
            ('N6010002', 'not written', '', 'fit max 15.69 px  inconsistent'),
            ('N6010007', 'not written', '', 'fit max 0.00 px  order'),
        ])

    def test_a_batch_of_30_turned_scans(self):
        series = series_batch(self)
        answer, hand = self.check_both_ways(
            series, 'series.txt', ['--crs', 'EPSG:31467', '--points'],
            {'CRS': 'EPSG:31467', 'POINTS': 'true'})
        results = answer['results']
        self.assertEqual(
            results['OK'] + results['FLAGGED'] + results['FAILED'], 30)
        self.assertEqual(screen_lines(hand)[-1], '30 sheets: {} ok, {} '
                         'flagged, {} failed'.format(
                             results['OK'], results['FLAGGED'],
                             results['FAILED']))
        answer, _ = self.check_both_ways(
            series, 'series.txt', ['--fit', '--crs', 'EPSG:31467'],
            {'FIT': 'true', 'CRS': 'EPSG:31467'})
        self.assertEqual(answer['results']['OK'], 30)
        answer, rows, _ = self.worldfiles_both_ways(
            series, 'series.txt', ['--fit', '--keep-going', '--crs',
                                   'EPSG:31467'],
            {'FIT': 'true', 'KEEP_GOING': 'true', 'CRS': 'EPSG:31467'})
        self.assertEqual(answer['results']['CONVERTED'], 30)
        self.assertEqual(rows, [])
        answer, rows, _ = self.worldfiles_both_ways(series, 'series.txt', [],
                                                    {})
        self.assertEqual(answer['results']['CONVERTED'], 30)


    def test_annotations_of_a_batch_of_30_turned_scans(self):
        series = series_batch(self)
        template = 'https://iiif.example.org/iiif/3/{name}'
        cases = [
            ('defaults', [], {}),
            ('every option', ['--fit', '--pixel-is', 'area',
                              '--image-service-type', '2', '--image-scale',
                              '0.5'],
             {'FIT': 'true', 'PIXEL_IS': '1', 'IMAGE_SERVICE_TYPE': '0',
              'IMAGE_SCALE': '0.5'}),
        ]
        for name, options, parameters in cases:
            with self.subTest(name):
                by_hand, by_qgis = copy_of(self, series), copy_of(self, series)
                hand = korveld_by_hand(
                    by_hand, '--check', '--crs', 'EPSG:31467',
                    '--annotations', 'page.json', '--image-service',
                    template, *options, 'series.txt')
                self.assertIn(hand.returncode, (0, 1), hand.stderr)
                done, answer = Profile(self).run(
                    'korveld:annotations',
                    INPUT=os.path.join(by_qgis, 'series.txt'),
                    CRS='EPSG:31467', IMAGE_SERVICE=template,
                    ANNOTATIONS=os.path.join(by_qgis, 'page.json'),
                    **parameters)
                self.assertEqual(done.returncode, 0, failure_text(done))
                self.assert_same_folders(by_hand, by_qgis)
                results = answer['results']
                self.assertEqual(results['ANNOTATED'], 30)
                self.assertEqual(results['OK'] + results['FLAGGED'], 30)


    def test_mosaic_of_a_batch_of_30_turned_scans(self):
        series = series_batch(self)
        os.mkdir(os.path.join(series, 'out'))
        conversion = ['--fit', '--keep-going', '--crs', 'EPSG:31467']
        given = {'FIT': 'true', 'KEEP_GOING': 'true', 'CRS': 'EPSG:31467'}
        cases = [
            ('beside the list', ['--mosaic', 'series.vrt'],
             {'MOSAIC': 'FOLDER/series.vrt'}),
            ('in a folder below, 10 m cells',
             ['--mosaic', 'out/series.vrt', '--resolution', '10'],
             {'MOSAIC': 'FOLDER/out/series.vrt', 'RESOLUTION': '10'}),
        ]
        for name, options, parameters in cases:
            with self.subTest(name):
                answer, rows, _ = self.worldfiles_both_ways(
                    series, 'series.txt', conversion + options,
                    dict(given, **parameters), algorithm='korveld:mosaic')
                results = answer['results']
                self.assertEqual(results['CONVERTED'], 30)
                self.assertEqual(rows, [])
                self.assertTrue(results['MOSAIC'].endswith(options[1]))

    def test_index_of_a_batch_of_30_turned_scans(self):
        series = series_batch(self)
        # One sheet without its scan: in the index, not available.
        os.remove(os.path.join(series, 'S6310102.tif'))
        answer, rows, _ = self.worldfiles_both_ways(
            series, 'series.txt', ['--fit', '--keep-going', '--crs',
                                   'EPSG:31467', '--index', 'index.geojson'],
            {'FIT': 'true', 'KEEP_GOING': 'true', 'CRS': 'EPSG:31467',
             'INDEX': 'FOLDER/index.geojson'}, algorithm='korveld:index')
        results = answer['results']
        self.assertEqual((results['CONVERTED'], results['AVAILABLE']),
                         (30, 29))
        self.assertEqual(rows, [])

    def test_a_temporary_mosaic_is_refused_before_korveld_runs(self):
        folder = series_batch(self)
        before = folder_files(folder)
        done, _ = Profile(self).run(
            'korveld:mosaic', INPUT=os.path.join(folder, 'series.txt'),
            CRS='EPSG:31467', MOSAIC='TEMPORARY_OUTPUT')
        text = failure_text(done)
        self.assertIn("MOSAIC: korveld writes the mosaic and its sheets' "
                      "VRTs in the list's folder or a folder below it; give "
                      'it a file there, such as {}'.format(
                          os.path.join(folder, 'series.vrt')), text)
        self.assertNotIn('Traceback', text)
        self.assertEqual(folder_files(folder), before)


class InQgis(unittest.TestCase):
    """The algorithms run through QGIS's Python API, as the toolbox, the
    batch dialog and the modeller run them: the log and the progress they
    report, and the layers QGIS loads from their outputs."""

    def run_in_qgis(self, algorithm, parameters):
        profile = Profile(self)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              'run_in_qgis.py')
        done = subprocess.run(
            [sys.executable, script, profile.plugins, algorithm,
             json.dumps(parameters)],
            env=profile.environment(), capture_output=True, text=True,
            timeout=240)
        self.assertEqual(done.returncode, 0, failure_text(done))
        return json.loads(done.stdout.splitlines()[-1])

    def test_log_progress_and_layers(self):
        folder = copy_of(self, EXAMPLES)
        seen = self.run_in_qgis('korveld:check', {
            'INPUT': os.path.join(folder, 'faults.txt'), 'CRS': 'EPSG:31467',
            'REPORT': 'TEMPORARY_OUTPUT', 'FOOTPRINTS': 'TEMPORARY_OUTPUT'})
        hand = korveld_by_hand(copy_of(self, EXAMPLES), '--check', '--crs',
                               'EPSG:31467', 'faults.txt')
        self.assertEqual(seen['console'], screen_lines(hand))
        # A step per sheet, in order, then the end.
        progress = seen['progress']
        self.assertEqual(progress, sorted(progress))
        self.assertGreaterEqual(len(set(progress)), 9)
        self.assertEqual(progress[-1], 100.0)
        footprints = seen['layers']['FOOTPRINTS']
        del footprints['fields']
        self.assertEqual(footprints,
                         {'valid': True, 'crs': 'EPSG:31467', 'kind': 'vector',
                          'features': 8, 'geometry': 'Polygon'})
        report = seen['layers']['REPORT']
        self.assertTrue(report['valid'])
        self.assertEqual((report['features'], report['geometry']),
                         (9, 'NoGeometry'))
        self.assertEqual(report['fields'][:3], ['sheet', 'status', 'error'])
        self.assertTrue(seen['results']['REPORT'].endswith('.csv'))
        self.assertTrue(seen['results']['FOOTPRINTS'].endswith('.geojson'))


    def test_the_mosaic_loads_as_a_raster_layer_in_its_crs(self):
        folder = series_batch(self)
        seen = self.run_in_qgis('korveld:mosaic', {
            'INPUT': os.path.join(folder, 'series.txt'), 'FIT': True,
            'CRS': 'EPSG:31467', 'RESOLUTION': 10,
            'MOSAIC': os.path.join(folder, 'series.vrt')})
        # The series' 6 x 5 sheets of 1 km, at 10 m a cell.
        self.assertEqual(seen['layers']['MOSAIC'],
                         {'valid': True, 'crs': 'EPSG:31467', 'kind': 'raster',
                          'width': 600, 'height': 500,
                          'bands': seen['layers']['MOSAIC']['bands']})


    def test_the_index_loads_as_a_polygon_layer_in_wgs84(self):
        folder = series_batch(self)
        seen = self.run_in_qgis('korveld:index', {
            'INPUT': os.path.join(folder, 'series.txt'), 'FIT': True,
            'CRS': 'EPSG:31467', 'INDEX': 'TEMPORARY_OUTPUT'})
        index = seen['layers']['INDEX']
        self.assertEqual((index['valid'], index['crs'], index['features'],
                          index['geometry']),
                         (True, 'EPSG:4326', 30, 'Polygon'))
        self.assertIn('available', index['fields'])
        self.assertTrue(seen['results']['INDEX'].endswith('.geojson'))


class Cancel(unittest.TestCase):
    """A Ctrl-C to qgis_process while korveld waits on a sheet cancels the
    algorithm, which stops korveld with SIGTERM: no temporary is left, the
    sheet being written keeps its earlier world file."""

    def test_a_cancelled_run_leaves_no_temporary(self):
        for algorithm in ('korveld:worldfiles', 'korveld:check'):
            with self.subTest(algorithm):
                self.cancel(algorithm)

    def cancel(self, algorithm):
        profile = Profile(self)
        folder = copy_of(self, EXAMPLES)
        # B2's table is a terminal that never sends a line: korveld waits
        # there, B2's world file (the conversion) open under its temporary.
        shutil.copy(os.path.join(folder, 'N6010001.tab'),
                    os.path.join(folder, 'A1.tab'))
        with open(os.path.join(folder, 'A2.TFW'), 'wb') as earlier:
            earlier.write(b'earlier\r\n')
        with open(os.path.join(folder, 'B2.TFW'), 'wb') as earlier:
            earlier.write(b'earlier\r\n')
        with open(os.path.join(folder, 'cancel.txt'), 'wb') as listed:
            listed.write(b'A1,B2,A2\r\n')
        terminal, waiting = os.openpty()
        self.addCleanup(os.close, terminal)
        self.addCleanup(os.close, waiting)
        os.symlink(os.ttyname(waiting), os.path.join(folder, 'B2.tab'))
        before = {name: open(path, 'rb').read()
                  for name, path in folder_files(folder).items()
                  if name != 'B2.tab'}
        outputs = os.path.join(os.path.dirname(folder), 'outputs')
        os.mkdir(outputs)
        parameters = ['INPUT=' + os.path.join(folder, 'cancel.txt')]
        if algorithm == 'korveld:check':
            parameters += ['REPORT=' + os.path.join(outputs, 'report.csv'),
                           'FOOTPRINTS=' + os.path.join(outputs, 'f.geojson'),
                           'OVERVIEW=' + os.path.join(outputs, 'o.svg')]
        process = profile.popen('run', algorithm, '--', *parameters)
        seen = b''
        # The conversion shows B2's names before it opens its table; the
        # check shows a sheet's line once it is checked.
        waited_for = (b'B2.tfw' if algorithm == 'korveld:worldfiles'
                      else b'A1        ok')
        deadline = time.monotonic() + 120
        while waited_for not in seen and time.monotonic() < deadline:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
        self.assertIn(waited_for, seen)
        if algorithm == 'korveld:worldfiles':
            # korveld holds B2's world file open under its temporary name.
            for _ in range(100):
                if any(TEMPORARY_MARK in name for name in os.listdir(folder)):
                    break
                time.sleep(0.05)
            self.assertTrue(any(TEMPORARY_MARK in name
                                for name in os.listdir(folder)))
        process.send_signal(signal.SIGINT)
        rest, _ = process.communicate(timeout=60)
        text = (seen + rest).decode('utf-8', 'replace')
        self.assertNotEqual(process.returncode, 0, text)
        self.assertIn('Canceled: korveld was stopped with SIGTERM '
                      '(exit status 143)', text)
        self.assertNotIn('Traceback', text)
        after = {name: open(path, 'rb').read()
                 for name, path in folder_files(folder).items()
                 if name != 'B2.tab'}
        self.assertEqual([name for name in os.listdir(folder)
                          if TEMPORARY_MARK in name], [])
        self.assertEqual(os.listdir(outputs), [])
        # A1 done (a conversion), B2 and A2 as they were.
        if algorithm == 'korveld:worldfiles':
            self.assertIn('A1.TFW', after)
            del after['A1.TFW']
        self.assertEqual(after, before)


class KorveldMissingOrOld(unittest.TestCase):
    """A korveld that is missing or too old: a message that names what was
    looked for and the version found, no traceback, and nothing written."""

    def fake_korveld(self, folder, name, version_line):
        """A program that answers --version with `version_line` and records
        every call in `folder`/calls."""
        path = os.path.join(folder, name)
        with open(path, 'w') as script:
            script.write('#!/bin/sh\necho "$@" >>"{}/calls"\n'
                         'echo "{}"\n'.format(folder, version_line))
        os.chmod(path, 0o755)
        return path

    def refused(self, profile, expected):
        folder = copy_of(self, EXAMPLES)
        before = folder_files(folder)
        outputs = os.path.dirname(folder)
        done, _ = profile.run('korveld:check',
                              INPUT=os.path.join(folder, 'faults.txt'),
                              REPORT=os.path.join(outputs, 'report.csv'),
                              OVERVIEW=os.path.join(outputs, 'o.svg'))
        text = failure_text(done)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(expected, text)
        self.assertNotIn('Traceback', text)
        self.assertEqual(folder_files(folder), before)
        self.assertEqual(sorted(os.listdir(outputs)), ['batch'])

    def test_missing_and_old_korveld(self):
        profile = Profile(self)
        profile.path = SYSTEM_PATH
        fakes = tempfile.mkdtemp(prefix='korveld-fake-')
        self.addCleanup(shutil.rmtree, fakes, True)
        old = self.fake_korveld(fakes, 'old', 'korveld 1.1.0')
        other = self.fake_korveld(fakes, 'other', 'something else 3.0')
        # The provider's setting KORVELD_EXECUTABLE (None: empty), and what
        # the message says.
        cases = [
            ('not on the PATH', None,
             'korveld not found: looked for "korveld" on the PATH ({})'
             .format(SYSTEM_PATH)),
            ('the setting names no file', '/nowhere/korveld',
             'korveld not found: the provider setting KORVELD_EXECUTABLE '
             'names /nowhere/korveld'),
            ('too old', old,
             'korveld too old: {} is version 1.1.0; this plugin needs '
             'korveld 1.2.0 or later'.format(old)),
            ('not korveld', other,
             '{} --version gives no korveld version (status 0, first line '
             '"something else 3.0")'.format(other)),
        ]
        for name, executable, expected in cases:
            with self.subTest(name):
                profile.settings(enabled=True, executable=executable)
                self.refused(profile, expected)
        # Neither fake was asked for more than its version.
        with open(os.path.join(fakes, 'calls')) as calls:
            self.assertEqual(calls.read().splitlines(),
                             ['--version', '--version'])

    def test_a_korveld_without_the_option_an_algorithm_needs(self):
        profile = Profile(self)
        fakes = tempfile.mkdtemp(prefix='korveld-fake-')
        self.addCleanup(shutil.rmtree, fakes, True)
        fake = self.fake_korveld(fakes, 'korveld', 'korveld 1.2.0')
        profile.settings(enabled=True, executable=fake)
        folder = copy_of(self, EXAMPLES)
        before = folder_files(folder)
        done, _ = profile.run(
            'korveld:annotations', INPUT=os.path.join(folder, 'faults.txt'),
            CRS='EPSG:31467', IMAGE_SERVICE='https://example.org/{name}',
            ANNOTATIONS=os.path.join(folder, 'page.json'))
        text = failure_text(done)
        self.assertIn('korveld too old: {} (version 1.2.0) has no '
                      '--annotations; this algorithm needs a korveld that '
                      'has it'.format(fake), text)
        self.assertNotIn('Traceback', text)
        self.assertEqual(folder_files(folder), before)
        with open(os.path.join(fakes, 'calls')) as calls:
            self.assertEqual(calls.read().splitlines(),
                             ['--version', '--help'])

    def test_the_setting_names_the_korveld_to_run(self):
        profile = Profile(self)
        profile.path = SYSTEM_PATH
        profile.settings(enabled=True, executable=INSTALLED_KORVELD)
        folder = copy_of(self, EXAMPLES)
        done, answer = profile.run('korveld:worldfiles',
                                   INPUT=os.path.join(folder, 'sheets.txt'))
        self.assertEqual(done.returncode, 0, failure_text(done))
        self.assertEqual(answer['results']['CONVERTED'], 7)
        self.assertIn(INSTALLED_KORVELD, answer['log']['info'][0])


class KorveldsOwnWords(unittest.TestCase):
    """A usage error, a refused output and a failed sheet show in QGIS as
    korveld says them."""

    def test_errors_are_korvelds(self):
        profile = Profile(self)
        # The parameters, and the same run by hand.
        cases = [
            ('a failed sheet ends the run', 'korveld:worldfiles', {}, []),
            ('a usage error', 'korveld:worldfiles', {'TOLERANCE': '1'},
             ['--tolerance', '1.0']),
            ('two outputs that are one file', 'korveld:check',
             {'REPORT': 'same.json', 'FOOTPRINTS': 'SAME.JSON'},
             ['--check', '--report', 'REPORT', '--footprints', 'FOOTPRINTS']),
        ]
        said_literally = {
            'a failed sheet ends the run':
                'korveld ended with exit status 53: File not found in module '
                'KORVELD  at address 1C3F:0112',
            'a usage error':
                'korveld ended with exit status 2: korveld: --tolerance needs '
                '--check or --fit',
        }
        for name, algorithm, parameters, options in cases:
            with self.subTest(name):
                folder = copy_of(self, EXAMPLES)
                given = {key: os.path.join(folder, value)
                         if key in ('REPORT', 'FOOTPRINTS') else value
                         for key, value in parameters.items()}
                hand = korveld_by_hand(folder, *[given.get(word, word)
                                                 for word in options],
                                       'faults.txt')
                said = (hand.stderr.decode().splitlines() or
                        screen_lines(hand))[0 if hand.stderr else -1]
                expected = 'korveld ended with exit status {}: {}'.format(
                    hand.returncode, said)
                if name in said_literally:
                    self.assertEqual(expected, said_literally[name])
                before = {name: open(path, 'rb').read()
                          for name, path in folder_files(folder).items()}
                done, _ = profile.run(algorithm,
                                      INPUT=os.path.join(folder, 'faults.txt'),
                                      **given)
                text = failure_text(done)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(expected, text)
                self.assertNotIn('Traceback', text)
                after = {name: open(path, 'rb').read()
                         for name, path in folder_files(folder).items()}
                self.assertEqual(after, before)


class Packaging(unittest.TestCase):

    def test_the_zip_installs_into_a_fresh_profile(self):
        with zipfile.ZipFile(ZIP) as packed:
            names = packed.namelist()
            metadata = packed.read('korveld/metadata.txt').decode()
        self.assertTrue(all(name.startswith('korveld/') for name in names))
        self.assertFalse([name for name in names if '__pycache__' in name])
        self.assertIn('version=' + os.path.basename(ZIP)[
            len('korveld-qgis-'):-len('.zip')], metadata.splitlines())
        self.assertIn('qgisMinimumVersion=3.22', metadata.splitlines())
        profile = Profile(self, install=False)
        # What "Install from ZIP" does: the plugin's name from the shortest
        # metadata.txt, then QGIS's own unzip into the profile's plugins.
        plugin = os.path.split(sorted(
            name for name in names if name.endswith('metadata.txt'))[0])[0]
        self.assertEqual(plugin, 'korveld')
        qgis_unzip = runpy.run_path(
            '/usr/share/qgis/python/pyplugin_installer/unzip.py')['unzip']
        qgis_unzip(ZIP, profile.plugins)
        enabled = profile.qgis_process('plugins', 'enable', plugin)
        self.assertEqual(enabled.returncode, 0, failure_text(enabled))
        listed = profile.qgis_process('list')
        self.assertIn('\tkorveld:check\t', listed.stdout)
        self.assertIn('\tkorveld:worldfiles\t', listed.stdout)
        folder = copy_of(self, EXAMPLES)
        done, answer = profile.run('korveld:check',
                                   INPUT=os.path.join(folder, 'faults.txt'))
        self.assertEqual(done.returncode, 0, failure_text(done))
        self.assertEqual(answer['results']['OK'], 3)

    def test_install_puts_the_plugin_where_qgis_looks(self):
        # The fixture installed under "$HOME/.local": the default profile.
        self.assertTrue(os.path.isfile(os.path.join(INSTALLED_PLUGIN,
                                                    'metadata.txt')))
        # A system prefix: QGIS's own folder.
        root = tempfile.mkdtemp(prefix='korveld-destdir-')
        self.addCleanup(shutil.rmtree, root, True)
        done = subprocess.run(
            [CMAKE, '--install', BUILD, '--prefix', '/usr', '--component',
             'qgis_plugin'], env=dict(os.environ, DESTDIR=root),
            capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        installed = sorted(folder_files(root))
        packed = sorted(name for name in zipfile.ZipFile(ZIP).namelist()
                        if not name.endswith('/'))
        self.assertEqual(installed, ['usr/share/qgis/python/plugins/' + name
                                     for name in packed])


if __name__ == '__main__':
    missing = [name for name, value in (
        ('KORVELD_QGIS_FIXTURE', FIXTURE), ('KORVELD_QGIS_PROCESS',
                                            QGIS_PROCESS),
        ('KORVELD_QGIS_ZIP', ZIP), ('KORVELD_SOURCE', SOURCE),
        ('KORVELD_BUILD', BUILD)) if not value]
    if missing:
        sys.exit('set ' + ', '.join(missing) + ' (ctest does)')
    unittest.main()
