"""What korveld's screen says about the sheets of a run, read by the shape
of its lines rather than their exact wording:

  check, a line per sheet:   "N6010002  flagged  max 64.00 px  ..."
  conversion, per sheet:     "N6010001", "N6010001.tab", "N6010001.tfw"
  its summary, with --fit or --keep-going, and a line per sheet left out:
      "6 sheets converted, 2 not written, 1 failed:"
      "  N6010008  53 File not found: N6010008.tab"
      "  N6010002  not written  fit max 15.69 px  inconsistent"
"""

import re

_CHECKED = re.compile(r'^(?P<sheet>.+?) {2,}(?P<status>ok|flagged|failed) ')
_SUMMARY = re.compile(r'^(?P<converted>\d+) sheets? converted\b')
_NOT_WRITTEN_COUNT = re.compile(r'\b(\d+) not written\b')
_FAILED_COUNT = re.compile(r'\b(\d+) failed\b')
_FAILED_SHEET = re.compile(
    r'^  (?P<sheet>.+?) {2,}(?P<error>\d+) (?P<why>.+)$')
_KEPT_SHEET = re.compile(r'^  (?P<sheet>.+?) {2,}not written {2,}(?P<why>.+)$')

# The most sheets a run takes from its list.
_SHEET_LIMIT = 5000


def estimated_sheet_count(list_path):
    """The number of names in the list, for the progress bar only: fields
    between commas and line ends, at most korveld's limit, at least 1."""
    try:
        with open(list_path, 'rb') as listed:
            text = listed.read(16 * 1024 * 1024)
    except OSError:
        return 1
    # A DOS list may end with the end-of-file byte 1Ah.
    fields = (field for field in re.split(rb'[,\r\n]', text)
              if field.strip(b' \t\x1a'))
    count = 0
    for _ in fields:
        count += 1
        if count == _SHEET_LIMIT:
            break
    return max(count, 1)


class CheckScreen:
    """The sheets of a check, as their lines come."""

    def __init__(self):
        self.statuses = {'ok': 0, 'flagged': 0, 'failed': 0}
        self.sheets = 0

    def take(self, line):
        """True when `line` is a sheet's line."""
        match = _CHECKED.match(line)
        if match is None:
            return False
        self.statuses[match.group('status')] += 1
        self.sheets += 1
        return True


class ConversionScreen:
    """The sheets of a conversion, as their lines come, and its summary."""

    def __init__(self):
        self.sheets = 0          # sheets begun
        self.summary = None      # (converted, not written, failed)
        self.left_out = []       # (sheet, status, error, why)
        self._last = ['', '']

    def take(self, line):
        """True when `line` begins a sheet (its third line, the world file's
        name)."""
        before, previous = self._last
        self._last = [previous, line]
        if self.summary is not None:
            self._take_left_out(line)
            return False
        summary = _SUMMARY.match(line)
        if summary is not None:
            kept = _NOT_WRITTEN_COUNT.search(line)
            failed = _FAILED_COUNT.search(line)
            self.summary = (int(summary.group('converted')),
                            int(kept.group(1)) if kept else 0,
                            int(failed.group(1)) if failed else 0)
            return False
        if before and previous == before + '.tab' and line == before + '.tfw':
            self.sheets += 1
            return True
        return False

    def _take_left_out(self, line):
        kept = _KEPT_SHEET.match(line)
        if kept is not None:
            self.left_out.append((kept.group('sheet'), 'not written', None,
                                  kept.group('why')))
            return
        failed = _FAILED_SHEET.match(line)
        if failed is not None:
            self.left_out.append((failed.group('sheet'), 'failed',
                                  int(failed.group('error')),
                                  failed.group('why')))

    def counts(self):
        """(converted, not written, failed): the summary's, or without one
        (a run that stops at its first failure) every sheet begun."""
        if self.summary is not None:
            return self.summary
        return (self.sheets, 0, 0)
