"""One run of the korveld program: in the list's folder, every screen line
to the algorithm's log as it comes, and a cancel passed on as SIGTERM, on
which korveld ends within one write and leaves no temporary behind."""

import os
import selectors
import shlex
import signal
import subprocess

from qgis.PyQt.QtCore import QCoreApplication, QThread
from qgis.core import QgsProcessingException

# How often a silent run looks at the cancel button, in seconds.
_POLL_SECONDS = 0.1


class Finished:
    """What a run left: its exit status, its screen and error lines, and
    whether it was stopped by a cancel."""

    def __init__(self, status, screen, errors, canceled):
        self.status = status
        self.screen = screen
        self.errors = errors
        self.canceled = canceled


def _decoded(raw):
    # korveld's screen holds names as bytes; its files write them as DOS
    # code page 437, and so does this, so that lines match their records.
    return raw.rstrip(b'\r').decode('cp437')


def _in_main_thread():
    application = QCoreApplication.instance()
    return (application is not None and
            QThread.currentThread() == application.thread())


def run_korveld(program, arguments, folder, feedback, on_screen_line):
    """Runs `program arguments` in `folder`. Each line of standard output
    goes to the log and to `on_screen_line`; standard error to the log."""
    feedback.pushCommandInfo('cd {} && {}'.format(
        shlex.quote(folder),
        ' '.join(shlex.quote(word) for word in [program] + arguments)))
    try:
        process = subprocess.Popen([program] + arguments, cwd=folder,
                                   stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
    except OSError as error:
        raise QgsProcessingException('korveld could not be run in {}: {}'
                                     .format(folder, error.strerror or error))
    screen, errors = [], []
    pending = {process.stdout.fileno(): b'', process.stderr.fileno(): b''}
    lines_of = {process.stdout.fileno(): screen,
                process.stderr.fileno(): errors}
    selector = selectors.DefaultSelector()
    for stream in (process.stdout, process.stderr):
        os.set_blocking(stream.fileno(), False)
        selector.register(stream.fileno(), selectors.EVENT_READ)
    stopped = False
    completed = False

    def take(descriptor, raw):
        text = _decoded(raw)
        lines_of[descriptor].append(text)
        feedback.pushConsoleInfo(text)
        if descriptor == process.stdout.fileno():
            on_screen_line(text)

    in_main_thread = _in_main_thread()
    try:
        while pending:
            if in_main_thread:
                # qgis_process runs the algorithm in its main thread and
                # sees a Ctrl-C or SIGTERM only in its event loop.
                QCoreApplication.processEvents()
            if not stopped and feedback.isCanceled():
                process.send_signal(signal.SIGTERM)
                stopped = True
            for key, _ in selector.select(_POLL_SECONDS):
                descriptor = key.fd
                chunk = os.read(descriptor, 65536)
                if not chunk:
                    if pending[descriptor]:
                        take(descriptor, pending[descriptor])
                    selector.unregister(descriptor)
                    del pending[descriptor]
                    continue
                *complete, pending[descriptor] = (
                    pending[descriptor] + chunk).split(b'\n')
                for raw in complete:
                    take(descriptor, raw)
        completed = True
    finally:
        # Whatever ended this early (an interrupt, a fault of the log)
        # stops korveld too, cleanly, rather than leaving it running.
        if not completed and process.poll() is None:
            process.send_signal(signal.SIGTERM)
        selector.close()
        process.stdout.close()
        process.stderr.close()
        status = process.wait()
    return Finished(status, screen, errors, stopped)
