#!/usr/bin/env python3
"""Mutation testing: plants one fault at a time in the production sources and
says which faults the test suites catch.

Each mutant is one rule applied at one place: a relational or arithmetic
operator swapped, a constant moved by one, a condition negated, a logical
operator swapped, a statement removed, two arguments swapped, a returned
value changed. Mutants are sampled over every module and host, each is built
in a private copy of the tree (an incremental build: the one object, then
the links), and the suites that cover the file are run on it:

  - every file: the Linux suite (the unit tests first, then the rest with
    ctest, stopping at the first failure);
  - hosts/windows/ and what Windows builds: the Windows suite under Wine and
    volgauge.exe end to end;
  - hosts/dos/ and what DOS builds: VOLGAUGE.COM in DOSBox.

A mutant whose objects come out identical to the original's is equivalent
(the compiler saw no difference) and is set aside without running anything.
So is one listed in scripts/mutate-set-aside.txt: a change that no user or
caller can tell from the program, each with the reason it cannot be told.

  scripts/mutate.py --files core/numbers.cpp --sample 20   # one file
  scripts/mutate.py --change HEAD~3 --sample 40            # what a change touched
  scripts/mutate.py --at core/numbers.cpp:40               # every mutant of a line
  scripts/mutate.py --rerun build-mutate/report.txt        # its survivors, on today's tree
  scripts/mutate.py --sample 300 --jobs 4                  # a whole run

Everything happens under build-mutate/ (or --work); the tree itself is never
changed. The report (caught, survived, timed out and equivalent, per module,
with each survivor's diff) is printed and written to build-mutate/report.txt.
"""

import argparse
import difflib
import filecmp
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCTION = ["core", "host", "hosts", "console", "window", "main"]
# Files only one host builds; everything else is built by all three.
POSIX_ONLY = ("hosts/posix/", "hosts/linux/")
WINDOWS_ONLY = ("hosts/windows/",)
DOS_ONLY = ("hosts/dos/",)
PC_MODEL = ("hosts/pc_model/", "host/tone_samples.cpp")
# DOS files whose plain C++ the Linux unit tests build as well.
DOS_AND_HOST_TESTED = ("hosts/dos/runtime_parts.cpp", "hosts/dos/screen_copy.cpp")

# Rules: (name, pattern, replacement). Each match of a pattern on a code
# line is one mutant.
OPERATOR_RULES = [
    ("relational", r"(?<![<>=!-])<=(?!=)", "<"),
    ("relational", r"(?<![<>=!-])>=(?!=)", ">"),
    ("relational", r"(?<=\s)<(?=\s)", "<="),
    ("relational", r"(?<=\s)>(?=\s)", ">="),
    ("equality", r"==", "!="),
    ("equality", r"!=", "=="),
    ("logical", r"&&", "||"),
    ("logical", r"\|\|", "&&"),
    ("arithmetic", r"(?<=\s)\+(?=\s)", "-"),
    ("arithmetic", r"(?<=\s)-(?=\s)", "+"),
    ("arithmetic", r"(?<=\s)\*(?=\s)", "/"),
    ("arithmetic", r"(?<=\s)/(?=\s)", "*"),
    ("arithmetic", r"(?<=\s)%(?=\s)", "*"),
    ("arithmetic", r"\+=", "-="),
    ("arithmetic", r"-=", "+="),
    ("increment", r"\+\+", "--"),
    ("increment", r"(?<!-)--(?!-)", "++"),
    ("bitwise", r"(?<=\s)&(?=\s)", "|"),
    ("bitwise", r"(?<=\s)\|(?=\s)", "&"),
    ("shift", r">>(?!=)", "<<"),
    ("boolean", r"\btrue\b", "false"),
    ("boolean", r"\bfalse\b", "true"),
]
NUMBER = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f']+|\d[\d']*)(?![\w.'])")
CALL_STATEMENT = re.compile(r"^(\s*)([A-Za-z_][\w:.>-]*(?:\[[^\]]*\])?\s*(\(.*\)|=.*|\+\+|--)\s*;)\s*$")
IF_CONDITION = re.compile(r"\b(if|while) \(")
RETURN_VALUE = re.compile(r"^(\s*return )([^;]+);")
TWO_ARGUMENTS = re.compile(r"\b([A-Z]\w*)\(([\w.\[\]]+), ([\w.\[\]]+)\)")


@dataclass
class Mutant:
    path: str
    line: int  # 0-based
    rule: str
    original: str
    mutated: str
    outcome: str = ""
    detail: str = ""
    seconds: float = 0.0

    def module(self):
        parts = self.path.split("/")
        return "/".join(parts[:2]) if parts[0] == "hosts" else parts[0]

    def diff(self):
        return "".join(difflib.unified_diff([self.original + "\n"], [self.mutated + "\n"],
                                            f"a/{self.path}:{self.line + 1}", f"b/{self.path}:{self.line + 1}"))


def code_lines(text):
    """Yields (index, line) for lines that are code: not comments, not
    preprocessor lines, not static_asserts, outside block comments."""
    in_block = False
    for i, line in enumerate(text.split("\n")):
        stripped = line.strip()
        if in_block:
            if "*/" in stripped:
                in_block = False
            continue
        if stripped.startswith("/*"):
            in_block = "*/" not in stripped
            continue
        if (not stripped or stripped.startswith("//") or stripped.startswith("#")
                or stripped.startswith("static_assert") or "clang-format" in stripped):
            continue
        yield i, line


def split_comment(line):
    """The code part of a line and its trailing comment, strings left intact."""
    in_string = None
    for i, c in enumerate(line):
        if in_string:
            if c == "\\":
                continue
            if c == in_string and line[i - 1] != "\\":
                in_string = None
        elif c in "\"'":
            if c == "'" and i > 0 and line[i - 1].isalnum():
                continue  # a digit separator
            in_string = c
        elif line.startswith("//", i):
            return line[:i], line[i:]
    return line, ""


def outside_strings(code):
    """Positions of `code` that are not inside string or character literals."""
    allowed = [True] * len(code)
    in_string = None
    for i, c in enumerate(code):
        if in_string:
            allowed[i] = False
            if c == "\\":
                continue
            if c == in_string and code[i - 1] != "\\":
                in_string = None
        elif c in "\"'" and not (c == "'" and i > 0 and code[i - 1].isalnum()):
            in_string = c
            allowed[i] = False
    return allowed


def matching_paren(code, opening):
    depth = 0
    for i in range(opening, len(code)):
        depth += {"(": 1, ")": -1}.get(code[i], 0)
        if depth == 0:
            return i
    return None  # the condition goes on past this line


def mutants_of_line(path, index, line):
    code, comment = split_comment(line)
    allowed = outside_strings(code)
    found = []

    def add(rule, new_code):
        if new_code != code:
            found.append(Mutant(path, index, rule, line, new_code + comment))

    if "template" in code or "operator" in code or "#include" in code:
        return found
    for rule, pattern, replacement in OPERATOR_RULES:
        for m in re.finditer(pattern, code):
            if not allowed[m.start()]:
                continue
            add(rule, code[:m.start()] + replacement + code[m.end():])
    for m in NUMBER.finditer(code):
        if not allowed[m.start()]:
            continue
        text = m.group(1).replace("'", "")
        value = int(text, 16) if text.lower().startswith("0x") else int(text)
        for moved in (value + 1, value - 1) if value > 0 else (value + 1,):
            new = hex(moved) if text.lower().startswith("0x") else str(moved)
            add("constant", code[:m.start()] + new + code[m.end():])
    m = IF_CONDITION.search(code)
    if m and allowed[m.start()]:
        opening = m.end() - 1
        closing = matching_paren(code, opening)
        if closing is not None:
            condition = code[opening + 1:closing]
            add("negate", code[:opening + 1] + "!(" + condition + ")" + code[closing:])
            if m.group(1) == "if":
                add("drop-condition", code[:opening + 1] + "true" + code[closing:])
    m = CALL_STATEMENT.match(code)
    if m and not re.match(r"\s*(return|break|continue|case|default|else|do)\b", code) \
            and not re.match(r"\s*[A-Za-z_][\w:<>]*\s+[A-Za-z_]\w*\s*[=({]", code):
        add("remove-statement", m.group(1) + ";")
    m = RETURN_VALUE.match(code)
    if m and m.group(2).strip() not in ("0", "true", "false", "nullptr"):
        value = m.group(2).strip()
        replacement = "!(" + value + ")" if re.search(r"[<>=!]=|[<>]|&&|\|\|", value) else "{}"
        add("return-value", m.group(1) + replacement + ";" + code[m.end():])
    for m in TWO_ARGUMENTS.finditer(code):
        if allowed[m.start()] and m.group(2) != m.group(3):
            add("swap-arguments", code[:m.start(2)] + m.group(3) + ", " + m.group(2) + code[m.end(3):])
    return found


SET_ASIDE = os.path.join(HERE, "scripts", "mutate-set-aside.txt")


def set_aside_list(path=SET_ASIDE):
    """[(file, line, mutated or "*", after, why)] from the stanzas of `path`:
    `file:`, `line:` (the original line, spaces at its ends ignored), `as:`
    (the mutated line, or * for every mutant of the line; comments at their
    ends do not matter either), `why:`, and where
    the line is not the only one like it, `after:` (the line above it)."""
    entries, entry = [], {}
    with open(path, encoding="utf-8") as f:
        rows = f.read().split("\n")
    for row in rows + [""]:
        if row.startswith("#"):
            continue
        if not row.strip():
            if entry:
                if not all(k in entry for k in ("file", "line", "as", "why")):
                    sys.exit(f"mutate: {path}: a stanza lacks file, line, as or why: {entry}")
                entries.append((entry["file"], entry["line"], entry["as"], entry.get("after"),
                                entry["why"]))
            entry = {}
            continue
        key, _, value = row.partition(":")
        if key.strip() in entry and key.strip() == "why":
            entry["why"] += " " + value.strip()
        else:
            entry[key.strip()] = value.strip()
    return entries


def code_of(line):
    return split_comment(line)[0].strip()


def set_aside_reason(mutant, entries):
    for path, line, mutated, after, why in entries:
        if (mutant.path == path and code_of(mutant.original) == code_of(line)
                and (mutated == "*" or code_of(mutant.mutated) == code_of(mutated))):
            if after is not None:
                with open(os.path.join(HERE, path), encoding="utf-8") as f:
                    above = [r.strip() for r in f.read().split("\n")[:mutant.line] if r.strip()]
                if not above or above[-1] != after:
                    continue
            return why
    return None


def survivors_of(report_path):
    """The survivors a report lists, each found again in today's tree by its
    original line (the one nearest its old place, where there are several);
    one whose line is gone is left out, and said."""
    with open(report_path, encoding="utf-8", errors="replace") as f:
        blocks = f.read().split("\n\n")
    found = []
    for block in blocks:
        rows = block.split("\n")
        if not rows[0].startswith("SURVIVED: "):
            continue
        rule, place = rows[0][len("SURVIVED: "):].split(" at ")
        path, line = place.rsplit(":", 1)
        original = next(r[1:] for r in rows if r.startswith("-") and not r.startswith("---"))
        mutated = next(r[1:] for r in rows if r.startswith("+") and not r.startswith("+++"))
        try:
            with open(os.path.join(HERE, path), encoding="utf-8") as f:
                lines = f.read().split("\n")
        except FileNotFoundError:
            lines = []
        places = [i for i, text in enumerate(lines) if text == original]
        if not places:
            print(f"mutate: gone from the tree: {path}:{line}: {original.strip()}", file=sys.stderr)
            continue
        index = min(places, key=lambda i: abs(i - (int(line) - 1)))
        found.append(Mutant(path, index, rule, original, mutated))
    return found


def production_files():
    listed = subprocess.run(["git", "ls-files", *PRODUCTION], cwd=HERE, capture_output=True,
                            text=True, check=True).stdout.split()
    return sorted(f for f in listed if f.endswith((".cpp", ".h")))


def changed_lines(base):
    """{path: set of 0-based lines} added or changed since `base`."""
    out = subprocess.run(["git", "diff", "-U0", base, "--", *PRODUCTION], cwd=HERE,
                         capture_output=True, text=True, check=True).stdout
    lines, path = {}, None
    for row in out.split("\n"):
        if row.startswith("+++ "):
            path = row[6:] if row.startswith("+++ b/") else None
        elif row.startswith("@@") and path:
            m = re.search(r"\+(\d+)(?:,(\d+))?", row)
            start, count = int(m.group(1)), int(m.group(2) or 1)
            lines.setdefault(path, set()).update(range(start - 1, start - 1 + count))
    return lines


def all_mutants(files, only_lines=None):
    result = []
    for path in files:
        with open(os.path.join(HERE, path), encoding="utf-8") as f:
            text = f.read()
        for index, line in code_lines(text):
            if only_lines is not None and index not in only_lines.get(path, ()):
                continue
            result.extend(mutants_of_line(path, index, line))
    return result


def sample(mutants, count, seed):
    """`count` mutants spread evenly over the modules, then over files."""
    rng = random.Random(seed)
    by_module = {}
    for m in mutants:
        by_module.setdefault(m.module(), []).append(m)
    for group in by_module.values():
        rng.shuffle(group)
    chosen = []
    while len(chosen) < count and any(by_module.values()):
        for module in sorted(by_module):
            if by_module[module] and len(chosen) < count:
                chosen.append(by_module[module].pop())
    return chosen


def hosts_of(path):
    if path.startswith(DOS_AND_HOST_TESTED):
        return ["posix", "dos"]
    if path.startswith(POSIX_ONLY):
        return ["posix"]
    if path.startswith(WINDOWS_ONLY):
        return ["windows"]
    if path.startswith(DOS_ONLY):
        return ["dos"]
    if path.startswith(PC_MODEL):
        return ["posix", "windows"]
    return ["posix", "windows", "dos"]


def run(command, cwd, timeout, env=None):
    try:
        # A test's output may hold a screen's bytes in code page 437.
        done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, errors="replace",
                              timeout=timeout, env=env)
        return done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else ""


@dataclass
class Worker:
    root: str
    hosts: list
    suites: list
    timeout: int
    test_jobs: int
    objects: dict = field(default_factory=dict)

    @property
    def source(self):
        return os.path.join(self.root, "src")

    def build_dir(self, host):
        return os.path.join(self.root, host)

    def prepare(self):
        os.makedirs(self.root, exist_ok=True)
        # The working tree as it is, uncommitted changes included.
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                                cwd=HERE, capture_output=True, text=True, check=True).stdout.split("\n")
        for name in filter(None, listed):
            if not os.path.isfile(os.path.join(HERE, name)):
                continue  # deleted but not yet committed
            target = os.path.join(self.source, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            # A changed file gets a fresh time, so a worker's earlier build
            # (of a later edit, or of a mutant) is never taken for its own.
            if not os.path.exists(target) or not filecmp.cmp(os.path.join(HERE, name), target,
                                                             shallow=False):
                shutil.copy(os.path.join(HERE, name), target)  # the mode, not the time
        configure = {
            "dos": ["-DCMAKE_BUILD_TYPE=MinSizeRel",
                    f"-DCMAKE_TOOLCHAIN_FILE={self.source}/cmake/i386-dos-code16.cmake"],
            "windows": ["-DCMAKE_BUILD_TYPE=Release", "-DVOLGAUGE_TESTS=ON",
                        f"-DCMAKE_TOOLCHAIN_FILE={self.source}/cmake/mingw-w64-x86_64.cmake"],
            "posix": ["-DCMAKE_BUILD_TYPE=Release", "-DVOLGAUGE_TESTS=ON"],
        }
        if "windows" in self.hosts:
            configure["posix"].append(f"-DVOLGAUGE_WINDOWS_EXE={self.build_dir('windows')}/volgauge.exe")
        if "dos" in self.hosts:
            configure["posix"].append(f"-DVOLGAUGE_DOS_DIR={self.build_dir('dos')}")
        for host in ["dos", "windows", "posix"]:
            if host not in self.hosts:
                continue
            subprocess.run(["cmake", "-S", self.source, "-B", self.build_dir(host), "-G", "Ninja",
                            *configure[host]], check=True, capture_output=True)
            code, output = run(["cmake", "--build", self.build_dir(host), "-j", str(self.test_jobs)], None, 1800)
            if code != 0:
                sys.exit(f"mutate: the unmutated {host} build fails:\n{output[-3000:]}")
            self.objects[host] = self.object_digests(host)

    def object_digests(self, host):
        digests = {}
        for base, _, names in os.walk(self.build_dir(host)):
            for name in names:
                if name.endswith((".o", ".obj")):
                    path = os.path.join(base, name)
                    with open(path, "rb") as f:
                        digests[path] = hashlib.sha256(f.read()).hexdigest()
        return digests

    def test(self, mutant):
        path = os.path.join(self.source, mutant.path)
        with open(path, encoding="utf-8") as f:
            original = f.read()
        lines = original.split("\n")
        lines[mutant.line] = mutant.mutated
        start = time.monotonic()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            mutant.outcome, mutant.detail = self.judge(mutant)
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            # The original objects again, so the next mutant starts clean.
            for host in self.hosts:
                run(["cmake", "--build", self.build_dir(host), "-j", str(self.test_jobs)], None, 1800)
        mutant.seconds = time.monotonic() - start
        return mutant

    def judge(self, mutant):
        hosts = [h for h in hosts_of(mutant.path) if h in self.hosts]
        if not hosts:
            return "skipped", "no configured host builds this file"
        changed = []
        for host in ["dos", "windows", "posix"]:
            if host not in self.hosts:
                continue
            code, output = run(["cmake", "--build", self.build_dir(host), "-j", str(self.test_jobs)], None, 1800)
            if code != 0:
                if host in hosts:
                    return "build-failed", output[-600:]
                continue
            if host in hosts and self.object_digests(host) != self.objects[host]:
                changed.append(host)
        if not changed:
            return "equivalent", "the objects are unchanged"
        posix = self.build_dir("posix")
        ctest = ["ctest", "--test-dir", posix, "-j", str(self.test_jobs), "--stop-on-failure",
                 "--timeout", str(self.timeout)]
        steps = []
        if "posix" in changed:
            # The unit tests, in one process, catch most mutants at once.
            steps.append(("unit", [os.path.join(posix, "tests", "volgauge_tests"),
                                   "--gtest_brief=1"], None))
            steps.append(("posix", [*ctest, "-E", "Wine|Dos"], None))
        if "dos" in changed and "dos" in self.suites:
            steps.append(("dos", [*ctest, "-R", "Dos"], None))
        if "windows" in changed and "windows" in self.suites:
            steps.append(("windows", ["ctest", "--test-dir", self.build_dir("windows"),
                                      "--timeout", str(self.timeout)], None))
            steps.append(("wine", [*ctest, "-R", "Wine"], None))
        for name, command, env in steps:
            code, output = run(command, None, self.timeout * 4, env)
            if code is None:
                return "timed-out", name
            if code != 0:
                failed = (re.findall(r"\[  FAILED  \] ([\w/.]+)", output)
                          or re.findall(r"Test\s+#\d+: (\S+) \.+\**(?:Failed|Timeout)", output))
                return "caught", f"{name}: {failed[0] if failed else 'failed'}"
        return "survived", ", ".join(n for n, _, _ in steps)


def report(mutants, out):
    modules = sorted({m.module() for m in mutants})
    outcomes = ["caught", "survived", "timed-out", "equivalent", "set-aside", "build-failed",
                "skipped"]
    rows = [["module", *outcomes, "score"]]
    for module in modules + ["all"]:
        group = [m for m in mutants if module == "all" or m.module() == module]
        counts = [sum(m.outcome == o for m in group) for o in outcomes]
        judged = counts[0] + counts[1] + counts[2]
        score = f"{100 * (counts[0] + counts[2]) / judged:.0f}%" if judged else "-"
        rows.append([module, *map(str, counts), score])
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    lines = ["  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in rows]
    lines.append("")
    lines.append("The score counts a timed-out mutant as caught; equivalent, set-aside and unbuildable")
    lines.append("ones are not judged.")
    for m in mutants:
        if m.outcome in ("survived", "timed-out"):
            lines.append("")
            lines.append(f"{m.outcome.upper()}: {m.rule} at {m.path}:{m.line + 1}")
            lines.append(m.diff().rstrip())
    text = "\n".join(lines) + "\n"
    out.write(text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--files", nargs="+", help="mutate only these files")
    parser.add_argument("--change", metavar="BASE", help="mutate only lines changed since BASE")
    parser.add_argument("--at", nargs="+", metavar="FILE:LINE",
                        help="mutate only these lines (1-based), every mutant of each")
    parser.add_argument("--rerun", metavar="REPORT",
                        help="run again the survivors of an earlier report, found by their lines")
    parser.add_argument("--sample", type=int, default=40, help="how many mutants (default 40)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 4),
                        help="mutants built and tested at once")
    parser.add_argument("--hosts", default="posix,windows,dos",
                        help="the builds to make and mutate (default all three)")
    parser.add_argument("--suites", default="windows,dos",
                        help="the slow suites to run for their hosts' mutants (default both)")
    parser.add_argument("--timeout", type=int, default=120, help="seconds a test may take")
    parser.add_argument("--work", default=os.path.join(HERE, "build-mutate"))
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    args = parser.parse_args()

    files = args.files or production_files()
    if args.at:
        files = sorted({at.rsplit(":", 1)[0] for at in args.at})
    only = changed_lines(args.change) if args.change else None
    if only is not None:
        files = [f for f in files if f in only]
    hosts = args.hosts.split(",")
    candidates = [m for m in all_mutants(files, only)
                  if any(h in hosts for h in hosts_of(m.path))]
    if args.at:
        candidates = [m for m in candidates if f"{m.path}:{m.line + 1}" in args.at]
    chosen = sample(candidates, args.sample, args.seed)
    if args.rerun:
        chosen = survivors_of(args.rerun)
    entries = set_aside_list()
    # An entry that no longer meets its line (the code moved on) says so.
    everything = all_mutants(production_files())
    for entry in entries:
        if not any(set_aside_reason(m, [entry]) for m in everything if m.path == entry[0]):
            print(f"mutate: set aside, but no such mutant: {entry[0]}: {entry[1]} -> {entry[2]}",
                  file=sys.stderr)
    for m in chosen:
        why = set_aside_reason(m, entries)
        if why:
            m.outcome, m.detail = "set-aside", why
    print(f"mutate: {len(chosen)} of {len(candidates)} mutants in {len(files)} files, "
          f"{sum(m.outcome == 'set-aside' for m in chosen)} of them set aside", flush=True)
    if args.list:
        for m in chosen:
            print(f"{m.outcome or 'to run'}:\n{m.diff()}")
        return 0
    if not chosen:
        return 0
    jobs = max(1, min(args.jobs, len(chosen)))
    # Each worker builds and tests with its share of the processors, so that
    # the workers' first builds, all at once, fit in memory.
    test_jobs = max(2, len(os.sched_getaffinity(0)) // jobs)
    workers = [Worker(os.path.join(args.work, f"worker-{i}"), hosts, args.suites.split(","),
                      args.timeout, test_jobs) for i in range(jobs)]
    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(Worker.prepare, workers))
    queue = [m for m in chosen if not m.outcome]
    total = len(queue)
    done = []

    def serve(worker):
        while queue:
            mutant = queue.pop()
            worker.test(mutant)
            done.append(mutant)
            print(f"[{len(done)}/{total}] {mutant.outcome:12} {mutant.rule:16} "
                  f"{mutant.path}:{mutant.line + 1} ({mutant.seconds:.0f} s) {mutant.detail[:60]}",
                  flush=True)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(serve, workers))
    chosen.sort(key=lambda m: (m.path, m.line))
    with open(os.path.join(args.work, "report.txt"), "w", encoding="utf-8") as f:
        text = report(chosen, f)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
