#!/usr/bin/env python3
"""Runs two builds of korveld on the same kinds of runs and compares them.

    python3 bench/compare_builds.py OLD_KORVELD NEW_KORVELD GENERATE_SHEETS
        [--examples DIR] [--seeds N] [--work DIR] [--corpus DIR]

For every case both programs run in their own copy of one folder; their
screen output, standard error, exit status and every file left in the
folder (names and bytes) must be the same. The cases: the example folder
(every run form), generated batches of 50 to 5000 sheets creating and
replacing, folders of 20,000 and 50,000 entries, upper-case files, 8.3
short forms, 32 KiB lines, batches of odd registration tables, odd lists,
N random small folders (default 300), and with --corpus every input of the
conversion fuzzer's corpus made into a folder. Prints one line per case and
exits 1 on the first difference.
"""

import argparse
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile


def run(program, folder, args, stdin=b""):
    done = subprocess.run([program] + args, cwd=folder, input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=600)
    return done.returncode, done.stdout, done.stderr


def folder_bytes(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


class Comparison:
    def __init__(self, old, new, work):
        self.old, self.new, self.work = old, new, work
        self.count = 0

    def case(self, label, make, runs):
        """make(folder) fills a folder; runs is a list of (args, stdin), run
        one after the other in the same folder (a replace after a create)."""
        self.count += 1
        folders = []
        for side in ("old", "new"):
            folder = os.path.join(self.work, side)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            make(folder)
            folders.append(folder)
        for step, (args, stdin) in enumerate(runs):
            old = run(self.old, folders[0], args, stdin)
            new = run(self.new, folders[1], args, stdin)
            if old != new:
                self.fail(label, step, "screen, error output or status",
                          old, new)
            old_files = folder_bytes(folders[0])
            new_files = folder_bytes(folders[1])
            if old_files != new_files:
                names = sorted(set(old_files) ^ set(new_files)) or [
                    n for n in sorted(old_files)
                    if old_files[n] != new_files.get(n)]
                self.fail(label, step, "files: " + ", ".join(names[:5]),
                          None, None)
        print(f"same  {label}")

    def fail(self, label, step, what, old, new):
        print(f"DIFFERENT  {label} (run {step + 1}): {what}")
        if old is not None:
            for name, a, b in zip(("status", "stdout", "stderr"), old, new):
                if a != b:
                    print(f"  {name}: old {str(a)[:300]}\n  {name}: new {str(b)[:300]}")
        sys.exit(1)


def generated(generate_sheets, sheets, *options):
    def make(folder):
        subprocess.run([generate_sheets, folder, str(sheets)] + list(options),
                       check=True, stdout=subprocess.DEVNULL)
    return make


def copy_of(source, extra=None):
    def make(folder):
        shutil.copytree(source, folder, dirs_exist_ok=True)
        if extra:
            extra(folder)
    return make


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def table_line(rng, odd):
    """A registration line: four points at their columns, some of the
    slices in odd forms when `odd`."""
    line = bytearray(b"x" * 105 + b" " * 260)
    forms = [
        lambda: f"{rng.uniform(-9999, 9999):10.3f}",
        lambda: f"{rng.randint(-99999, 99999)}",
        lambda: f"{rng.uniform(-1e5, 1e5):.6E}",
        lambda: "&H" + format(rng.randint(0, 0xFFFFF), "X"),
        lambda: "&O" + format(rng.randint(0, 0o7777), "o"),
        lambda: rng.choice(["", " ", "-", "+", ".", "1E", "1e-400", "1E400",
                            "12 34", "\t5", "1.5.3", "0.0000001", "-0",
                            "123456789012345678", "9" * 40, "1.1!", "5%",
                            "7&", "3#", "1D3", "-.5", "+.25e+2", "1E39!"]),
        lambda: f"{rng.uniform(-1, 1) * 10 ** rng.randint(-30, 30):.9g}",
    ]
    for k in range(4):
        for start, width in ((106, 10), (117, 10), (130, 8), (139, 8)):
            text = (forms[rng.randrange(len(forms))]() if odd and
                    rng.random() < 0.4 else forms[0]())
            text = text.rjust(width)[:width].encode()
            at = start - 1 + 59 * k
            line[at:at + len(text)] = text
    if odd and rng.random() < 0.05:
        line = line[:rng.randint(0, len(line))]
    return bytes(line)


def odd_batch(seed, sheets):
    def make(folder):
        rng = random.Random(seed)
        write(folder, "shift.txt", b'"oa",1.5,-2\r\n"ob",3,4\r\nod,0.125,7\r\n')
        names = []
        for i in range(sheets):
            name = f"o{'abcd'[i % 4]}{i:06d}"
            names.append(name)
            if rng.random() < 0.02:
                continue  # a missing table
            ending = rng.choice([b"\r\n", b"\n", b"\r", b"", b"\x1a"])
            write(folder, name + ".tab", table_line(rng, True) + ending +
                  b"second line\r\n")
        write(folder, "sheets.txt", b"\r\n".join(n.encode() for n in names) +
              b"\r\n")
    return make


def odd_list(seed):
    def make(folder):
        rng = random.Random(seed)
        write(folder, "shift.txt", b'"K1",1,2\r\nK2,3,4\r\n')
        parts = []
        for i in range(rng.randint(1, 40)):
            name = rng.choice(["K1%04d" % i, "k2%04d" % i, "Lx%d" % i,
                               "longsheetname%d" % (i % 3), "a.b.c", ""])
            if name and not name.startswith("a.b"):
                path = os.path.join(folder, name + ".tab")
                if not os.path.exists(path) and rng.random() < 0.8:
                    write(folder, name + ".tab", table_line(rng, False) + b"\r\n")
            form = rng.random()
            if form < 0.2:
                name = '"' + name + '"'
            elif form < 0.3:
                name = "  " + name + " "
            elif form < 0.35:
                name = '"' + name
            parts.append(name.encode())
            parts.append(rng.choice([b"\r\n", b",", b"\n", b"\r", b", ",
                                     b"\r\n\r\n", b"\t"]))
        if rng.random() < 0.3:
            parts.append(b"\x1a")
        write(folder, "list.txt", b"".join(parts))
    return make


def random_folder(seed):
    """A small folder of random content in the shapes the program reads."""
    def make(folder):
        rng = random.Random(seed)
        alphabet = b'abcK1"., \r\n\x1a-+E&H0123456789'
        def noise(n):
            return bytes(rng.choice(alphabet) for _ in range(n))
        if rng.random() < 0.9:
            write(folder, "shift.txt", noise(rng.randint(0, 80)) if
                  rng.random() < 0.3 else b'"K1",1.5,2\r\nab,3,-4\r\n')
        names = [rng.choice(["K1a", "ab", "K1LONGNAME1", "x", "ABC"]) +
                 str(i) for i in range(rng.randint(0, 8))]
        for name in names:
            r = rng.random()
            if r < 0.6:
                data = table_line(rng, True) + rng.choice([b"\r\n", b""])
            elif r < 0.8:
                data = noise(rng.randint(0, 400))
            else:
                continue
            file = name + rng.choice([".tab", ".TAB", ".Tab"])
            write(folder, file, data)
            if rng.random() < 0.2:
                write(folder, name + rng.choice([".TFW", ".tfw"]), b"old\r\n")
        separators = [b"\r\n", b",", b"\n", b'"', b" "]
        listing = b"".join(n.encode() + rng.choice(separators) for n in names)
        if rng.random() < 0.3:
            listing = noise(rng.randint(0, 60))
        write(folder, "list.txt", listing)
    return make


def corpus_case(path):
    """The folder and arguments of one input of the conversion fuzzer's
    corpus: shift.txt's bytes, then sections "@@ NAME" and their bytes up to
    the line end before the next. Fault injections ("@@ !...") are left
    out: only the fuzzer's own file system can make them."""
    with open(path, "rb") as f:
        text = b"@@ shift.txt\n" + f.read()
    files, folders, args, keyboard = {}, [], [], b""
    for section in text.split(b"\n@@ "):
        if section.startswith(b"@@ "):
            section = section[3:]
        name, _, data = section.partition(b"\n")
        if name in (b"--keep-going", b"--check"):
            args.append(name.decode())
        elif name == b"--csv" or name.startswith(b"!"):
            continue
        elif name == b"KYBD:":
            keyboard = data
        elif name.endswith(b"/"):
            folders.append(name)
        else:
            files[name] = data

    def make(folder):
        for name in folders:
            target = os.path.join(folder.encode(), name)
            if b"\0" not in name and not name.startswith(b"/"):
                os.makedirs(target, exist_ok=True)
        for name, data in files.items():
            if b"\0" in name or name.startswith(b"/") or b".." in name:
                continue
            target = os.path.join(folder.encode(), name)
            try:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(data)
            except OSError:
                pass  # a name the host cannot hold
    return make, args, b"list.txt\r\n" + keyboard


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("generate_sheets")
    parser.add_argument("--examples",
                        default=os.path.join(os.path.dirname(__file__),
                                             "..", "examples"))
    parser.add_argument("--seeds", type=int, default=300)
    parser.add_argument("--work")
    parser.add_argument("--corpus",
                        help="the conversion fuzzer's corpus folder: each "
                        "input is run as a folder too")
    arguments = parser.parse_args()
    old = os.path.realpath(arguments.old)
    new = os.path.realpath(arguments.new)
    generate = os.path.realpath(arguments.generate_sheets)
    examples = os.path.realpath(arguments.examples)
    work = arguments.work or tempfile.mkdtemp(prefix="korveld-compare.")
    c = Comparison(old, new, work)

    def example_folder(folder):
        for name in os.listdir(examples):
            path = os.path.join(examples, name)
            if os.path.isfile(path):
                shutil.copy(path, folder)

    twice = lambda args, stdin=b"": [(args, stdin), (args, stdin)]
    for args in (["sheets.txt"], ["faults.txt"], ["--keep-going", "faults.txt"],
                 ["--fit", "--keep-going", "sheets.txt"], ["--check", "faults.txt"],
                 ["--check", "sheets.txt"], ["nothere.txt"]):
        c.case("examples: " + " ".join(args), example_folder, twice(args))
    c.case("examples: typed list name", example_folder,
           [([], b"sheets.txt\r\n"), ([], b"faults.txt\n")])
    for sheets in (50, 500, 5000):
        c.case(f"{sheets} sheets, creating then replacing",
               generated(generate, sheets), twice(["sheets.txt"]))
    c.case("5000 sheets, upper-case files", generated(generate, 5000,
           "--upper-case-files"), twice(["sheets.txt"]))
    for entries in (20000, 50000):
        c.case(f"{entries} entries", generated(generate, 5000, "--entries",
               str(entries)), twice(["sheets.txt"]))
        c.case(f"{entries} entries, upper-case files", generated(
            generate, 5000, "--entries", str(entries), "--upper-case-files"),
            twice(["sheets.txt"]))

    def short_forms(folder):
        write(folder, "shift.txt", b'"long",1,2\r\n')
        names = []
        for i in range(30):
            name = f"longsheetname{i}"
            names.append(name)
            short = (name[:8].upper() if i % 3 else name[:8]) + ".TAB"
            if i % 5 == 0:
                short = name + ".tab"  # the long name itself
            write(folder, short, table_line(random.Random(i), False) + b"\r\n")
            if i % 4 == 0:
                write(folder, name[:8].upper() + ".TFW", b"old")
            if i % 7 == 0:
                write(folder, name[:8].lower() + ".tfw", b"old lower")
        write(folder, "sheets.txt", "\r\n".join(names).encode() + b"\r\n")
    c.case("8.3 short forms and letter case", short_forms, twice(["sheets.txt"]))

    def long_lines(folder):
        generated(generate, 3)(folder)
        with open(os.path.join(folder, "sheets.txt"), "rb") as f:
            names = f.read().split()
        write(folder, names[0].decode() + ".tab",
              table_line(random.Random(1), False) + b"9" * 32768 + b"\r\n")
        write(folder, names[1].decode() + ".tab", b"7" * 32768)
        write(folder, "long.txt", b"L" * 32768 + b"\r\n" + names[2] + b"\r\n")
        write(folder, "longq.txt", b'"' + b"Q" * 40000 + b'"\r\n')
    c.case("32 KiB lines", long_lines, twice(["sheets.txt"]))
    c.case("32 KiB list field", long_lines, twice(["long.txt"]))
    c.case("40,000-byte quoted list field", long_lines, twice(["longq.txt"]))
    for seed in range(3):
        c.case(f"3000 odd tables, batch {seed + 1}", odd_batch(seed, 3000),
               twice(["--keep-going", "sheets.txt"]))
    c.case("3000 odd tables, ending at the first fault", odd_batch(7, 3000),
           twice(["sheets.txt"]))
    for seed in range(12):
        c.case(f"odd list {seed + 1}", odd_list(seed),
               [(["--keep-going", "list.txt"], b""), (["list.txt"], b"")])
    for seed in range(arguments.seeds):
        args = random.Random(seed).choice(
            [["list.txt"], ["--keep-going", "list.txt"], ["--check", "list.txt"],
             ["--fit", "list.txt"], []])
        c.case(f"random folder {seed}", random_folder(1000 + seed),
               twice_or_typed(args))
    if arguments.corpus:
        for name in sorted(os.listdir(arguments.corpus)):
            make, args, stdin = corpus_case(os.path.join(arguments.corpus,
                                                         name))
            c.case(f"corpus {name[:12]}", make, [(args, stdin), (args, stdin)])
    shutil.rmtree(os.path.join(work, "old"), ignore_errors=True)
    shutil.rmtree(os.path.join(work, "new"), ignore_errors=True)
    print(f"{c.count} cases, no difference")


def twice_or_typed(args):
    stdin = b"list.txt\r\n" if not args else b""
    return [(args, stdin), (args, stdin)]


if __name__ == "__main__":
    main()
