#!/usr/bin/env python3
"""Checks that the README and docs/ cannot drift from the checkout they describe.

  check-docs.py [--root CHECKOUT] [--build TREE]

CHECKOUT: the checkout whose README.md and docs/*.md are checked (default: the one this script lies
in). TREE: a tree configured (and built) with the default preset, which the commands that name
build/default stand for; the ctest tests, labels and build targets are read from it. Without it,
every command that needs a tree is reported as not checked, and the check fails.

Commands in running text (`scripts/...`, `cmake ...`, a code span that starts a script, a program or
CMake and holds no placeholder) are checked as those of a block. Every fenced block must be marked: ```sh for commands, ```text for output and usage. Each line of an
sh block (a line ending in a backslash goes on) is split into simple commands at &&, ||, ; and |,
and each is checked:
  - a script or program of the checkout (scripts/..., bench/..., .ci/run) must exist and be
    executable; every switch given to it (-x, --name, --name=value) must appear in its text; every
    VAR=value before it must be read by it;
  - a program of a tree (build/<preset>/...): the preset must exist, and the program must be a
    target of the tree or a benchmark's source (bench/<name>.cpp); the program trialdeck (also as
    ../../bin/trialdeck) takes only the test sets, switches and run levels of its own --help;
  - cmake: the configure and build presets, the cache variables (-DVAR=...) declared by the build,
    the targets (--target) of the tree; ctest: the test preset, each -R selecting at least one
    test of the tree, each -L / -LE a label of the tree;
  - what a command runs must be built: a program of the default tree that it starts, and every
    program of the tree that a ctest test it selects starts (its command and the programs given to
    it; a test whose program is missing is one ctest reports as "Not Run"), must be there in the
    tree or be the target of a `cmake --build ... --target` before it in its block (so the tree
    given should be built as the test command builds it);
  - a folder of build/ that a command names is a preset's tree, or one that a command before it in
    its block makes (git clone ... build/NAME);
  - commands that only print (--help, -h, --version, ctest -N, cmake --list-presets) are run, and
    must end with status 0 and print something;
  - other commands must be ones the checker knows (git, rm, cd, du, taskset, setarch, ...) and be
    installed.
And every file of docs/ is linked from the README, every relative link of these files (its text
wrapped over two lines too) leads to a file (and its #anchor to a heading there), every path of the checkout named in backticks exists,
and every file of docs/ opens with its title and then a line "What this file is for: ...".
Ends with status 0 when all holds, 1 (naming each fault by file and line) otherwise.
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

ROOT_FOLDERS = ("scripts/", "bench/", ".ci/", "verification/", "native/", "src/", "external/", "cmake/",
                "run/", "docs/")
OUTSIDE_COMMANDS = {"git", "rm", "mkdir", "du", "ls", "cat", "cd", "python3", "bash", "sh", "sudo", "apt-get",
                    "taskset", "setarch", "env", "nproc", "valgrind", "head", "tail", "grep"}
CTEST_OPTIONS_WITH_VALUE = {"--preset", "-R", "-E", "-L", "-LE", "-j", "--test-dir", "--repeat", "--timeout"}
CTEST_FLAGS = {"-N", "-V", "-VV", "--output-on-failure", "--print-labels", "--show-only"}
CHEAP_SWITCHES = {"--help", "-h", "--version"}

faults = []
counts = {"commands": 0, "run": 0, "links": 0, "paths": 0}


def fault(where, text):
    faults.append(f"{where}: {text}")


def slug(heading):
    """The anchor a heading gets: lower case, punctuation but hyphens dropped, blanks as hyphens."""
    text = re.sub(r"`", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


class Checkout:
    def __init__(self, root, build):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build) if build else None
        with open(os.path.join(self.root, "CMakePresets.json"), encoding="utf-8") as f:
            presets = json.load(f)
        self.configure_presets = {p["name"] for p in presets.get("configurePresets", [])}
        self.build_presets = {p["name"] for p in presets.get("buildPresets", [])}
        self.test_presets = {p["name"] for p in presets.get("testPresets", [])}
        # The folders of build/ that the presets make ("build/default", ...).
        self.preset_trees = {p["binaryDir"].replace("${sourceDir}/", "") for p in presets.get("configurePresets", [])
                             if p.get("binaryDir", "").startswith("${sourceDir}/build/")}
        self.cache_variables, self.source_targets = self._read_cmake_sources()
        self._tests = None
        self._test_commands = None
        self._labels = None
        self._targets = None
        self._program_help = None

    def _read_cmake_sources(self):
        variables, targets = set(), set()
        for folder, dirs, files in os.walk(self.root, followlinks=True):
            dirs[:] = [d for d in dirs if d not in (".git", "build")]
            for name in files:
                if name != "CMakeLists.txt" and not name.endswith(".cmake"):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                variables.update(re.findall(r"\boption\(\s*(\w+)", text))
                variables.update(re.findall(r"\bset\(\s*(\w+)\s[^)]*\bCACHE\b", text))
                targets.update(re.findall(r"\badd_(?:executable|library|custom_target)\(\s*(\w+)", text))
        return variables, targets

    def tree_output(self, *arguments):
        result = subprocess.run(list(arguments), capture_output=True, text=True, cwd=self.root)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(arguments)} ended with status {result.returncode}: {result.stderr.strip()}")
        return result.stdout

    def tests(self):
        if self._tests is None:
            out = self.tree_output("ctest", "--test-dir", self.build, "-N")
            self._tests = re.findall(r"Test +#\d+: (\S+)", out)
        return self._tests

    def selected_tests(self, selection):
        """The tests of the tree that ctest's selection (-R, -E, -L, -LE and their values) runs."""
        out = self.tree_output("ctest", "--test-dir", self.build, "-N", *selection)
        return re.findall(r"Test +#\d+: (\S+)", out)

    def test_commands(self):
        """Each test of the tree with the words of its command, as the tree's test files give them
        (ctest itself names no command whose program is not built)."""
        if self._test_commands is None:
            self._test_commands = {}
            folders = [self.build]
            while folders:
                folder = folders.pop()
                try:
                    text = text_of(os.path.join(folder, "CTestTestfile.cmake"))
                except OSError:
                    continue
                for line in text.splitlines():
                    test = re.match(r"add_test\(\[(=*)\[(.*?)\]\1\]\s+(.*)\)\s*$", line)
                    if test:
                        self._test_commands[test.group(2)] = [
                            re.sub(r"\\(.)", r"\1", word) for word in re.findall(r'"((?:[^"\\]|\\.)*)"', test.group(3))]
                    subfolder = re.match(r'subdirs\("(.*)"\)\s*$', line)
                    if subfolder:
                        folders.append(os.path.join(folder, subfolder.group(1)))
        return self._test_commands

    def unbuilt_program(self, path, built):
        """Why the program of the tree at `path` cannot be started, or None: it is a target of the tree
        that is neither built there nor among the targets `built` before it."""
        name = os.path.basename(path)
        if name not in self.targets() or name in built or os.path.exists(path):
            return None
        return (f"{os.path.relpath(path, self.root) if path.startswith(self.root + os.sep) else path} is not built "
                f"(its target {name} is built neither in the tree {self.build} nor by a command before it)")

    def labels(self):
        if self._labels is None:
            out = self.tree_output("ctest", "--test-dir", self.build, "--print-labels")
            self._labels = {line.strip() for line in out.splitlines()[1:] if line.startswith("  ")}
        return self._labels

    def targets(self):
        if self._targets is None:
            # Every target of the tree has a folder of its own there, listed by CMake (asking the
            # build tool for its targets re-checks the whole build system, seconds).
            listing = os.path.join(self.build, "CMakeFiles", "TargetDirectories.txt")
            try:
                text = text_of(listing)
            except OSError as error:
                raise RuntimeError(f"the tree {self.build} is not configured ({error})")
            self._targets = {os.path.basename(line.strip())[:-len(".dir")] for line in text.splitlines()
                             if line.strip().endswith(".dir")} | self.source_targets
        return self._targets

    def program_help(self):
        if self._program_help is None:
            program = os.path.join(self.build, "run", "bin", "trialdeck")
            self._program_help = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
        return self._program_help


def words_of(line):
    lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|")
    lexer.whitespace_split = True
    lexer.commenters = "#"
    return list(lexer)


def simple_commands(words):
    command = []
    for word in words:
        if word in ("&&", "||", ";", "|", "&"):
            if command:
                yield command
            command = []
        else:
            command.append(word)
    if command:
        yield command


def switches_of(arguments):
    for argument in arguments:
        if argument.startswith("-") and not re.fullmatch(r"-[0-9.]+", argument) and argument != "-":
            yield argument.split("=", 1)[0]


def text_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def run_cheap(where, command, cwd):
    counts["run"] += 1
    try:
        result = subprocess.run(command, capture_output=True, text=True, cwd=cwd, timeout=120,
                                stdin=subprocess.DEVNULL)
    except (OSError, subprocess.TimeoutExpired) as error:
        fault(where, f"{' '.join(command)} could not be run: {error}")
        return
    if result.returncode != 0:
        fault(where, f"{' '.join(command)} ended with status {result.returncode}: "
                     f"{(result.stderr or result.stdout).strip()[:300]}")
    elif not result.stdout.strip():
        fault(where, f"{' '.join(command)} printed nothing")


def needs_tree(checkout, where, what):
    if checkout.build is None:
        fault(where, f"{what} needs a tree of the default preset (--build) to be checked")
        return False
    return True


def check_program_arguments(checkout, where, arguments):
    """The verification program's arguments, against its own --help."""
    if not needs_tree(checkout, where, "the program build/default/run/bin/trialdeck"):
        return
    help_text = checkout.program_help()
    if not help_text:
        fault(where, "the program build/default/run/bin/trialdeck is not built, or printed no help")
        return
    usage = help_text.splitlines()[0]
    sets = set(re.findall(r"\b[A-Z]{2,}\b", usage.split("[run level]")[0]))
    switches = set(re.findall(r"(?<![\w])([-/][a-z-]+)", help_text.split("Switches:")[1].split("\n\n")[0])) \
        if "Switches:" in help_text else set()
    index = 0
    while index < len(arguments):
        argument = arguments[index]
        if argument.upper() in sets or re.fullmatch(r"[+-]?\d+", argument):
            pass
        elif argument in switches:
            if argument in ("/p", "-p", "/path", "-path"):
                index += 1
        else:
            fault(where, f"the program takes no argument \"{argument}\" (its help names the sets "
                         f"{sorted(sets)} and the switches {sorted(switches)})")
        index += 1


def check_tree_program(checkout, where, path, arguments, env, built):
    parts = path.split("/")
    preset = parts[1] if len(parts) > 2 else ""
    if preset not in checkout.configure_presets:
        fault(where, f"{path}: there is no preset \"{preset}\"")
        return
    program = parts[-1]
    if preset == "default" and checkout.build is not None:
        why = checkout.unbuilt_program(os.path.join(checkout.build, *parts[2:]), built)
        if why:
            fault(where, f"{path} cannot be started: {why}")
    if program == "trialdeck":
        check_program_arguments(checkout, where, arguments)
    elif needs_tree(checkout, where, path):
        if program not in checkout.targets() and not os.path.isfile(os.path.join(checkout.root, "bench", program + ".cpp")):
            fault(where, f"{path}: no target of the build, nor a benchmark's source, is named {program}")
        for switch in switches_of(arguments):
            if switch.startswith("--benchmark_") or switch.startswith("--gtest_"):
                continue  # the benchmark library's and GoogleTest's own
            sources = [os.path.join(checkout.root, "bench", n) for n in os.listdir(os.path.join(checkout.root, "bench"))]
            if not any(switch in text_of(s) for s in sources if os.path.isfile(s)):
                fault(where, f"{path}: no source of the benchmarks reads the switch {switch}")
    if arguments and all(a in CHEAP_SWITCHES for a in arguments) and preset == "default":
        if needs_tree(checkout, where, path):
            run_cheap(where, [os.path.join(checkout.build, *parts[2:])] + arguments, checkout.root)
    for variable in env:
        fault(where, f"{path}: the variable {variable} is given to a program; the checker knows no program that reads it")


def check_checkout_script(checkout, where, path, arguments, env):
    full = os.path.join(checkout.root, path)
    if not os.path.isfile(full):
        fault(where, f"{path}: no such script in the checkout")
        return
    if not os.access(full, os.X_OK):
        fault(where, f"{path} is not executable")
    text = text_of(full)
    for switch in switches_of(arguments):
        if not re.search(r"(?<![\w-])" + re.escape(switch) + r"(?![\w-])", text):
            fault(where, f"{path} takes no switch {switch} (it is nowhere in its text)")
    for variable in env:
        if not re.search(r"\b" + re.escape(variable) + r"\b", text):
            fault(where, f"{path} does not read the variable {variable}")
    if arguments and all(a in CHEAP_SWITCHES for a in arguments):
        run_cheap(where, [full] + arguments, checkout.root)


def check_cmake(checkout, where, arguments, built):
    """`built` gains the targets that a build of the default preset builds by name."""
    index = 0
    building = "--build" in arguments
    of_default = building and "default" in [arguments[i + 1] for i, a in enumerate(arguments[:-1]) if a == "--preset"]
    if arguments == ["--list-presets"]:
        run_cheap(where, ["cmake", "--list-presets"], checkout.root)
        return
    while index < len(arguments):
        argument = arguments[index]
        if argument == "-S" or (argument == "--build" and index + 1 < len(arguments)
                                and not arguments[index + 1].startswith("-")):
            index += 2  # a source tree, or a tree to build: a checkout of this project
            continue
        if argument == "--preset":
            index += 1
            name = arguments[index] if index < len(arguments) else ""
            presets = checkout.build_presets if building else checkout.configure_presets
            if name not in presets:
                fault(where, f"cmake: there is no {'build' if building else 'configure'} preset \"{name}\"")
        elif argument.startswith("--preset="):
            fault(where, "cmake: write --preset NAME")
        elif argument.startswith("-D"):
            variable = argument[2:].split("=", 1)[0].split(":", 1)[0]
            if not variable.startswith("CMAKE_") and variable not in checkout.cache_variables:
                fault(where, f"cmake: the build declares no cache variable {variable}")
        elif argument == "--target":
            index += 1
            while index < len(arguments) and not arguments[index].startswith("-"):
                if needs_tree(checkout, where, "cmake --target") and arguments[index] not in checkout.targets():
                    fault(where, f"cmake: there is no target {arguments[index]}")
                if of_default:
                    built.add(arguments[index])
                index += 1
            continue
        elif argument in ("--build", "-j") or re.fullmatch(r"-j\d+", argument):
            if argument == "-j":
                index += 1
        else:
            fault(where, f"cmake: the checker does not know the argument {argument}")
        index += 1


def check_ctest(checkout, where, arguments, built):
    index = 0
    preset = None
    selection = []
    while index < len(arguments):
        argument = arguments[index]
        if argument in CTEST_OPTIONS_WITH_VALUE:
            value = arguments[index + 1] if index + 1 < len(arguments) else ""
            index += 1
            if argument in ("-R", "-E", "-L", "-LE"):
                selection += [argument, value]
            if argument == "--preset":
                preset = value
                if value not in checkout.test_presets:
                    fault(where, f"ctest: there is no test preset \"{value}\"")
            elif argument == "-R" and needs_tree(checkout, where, "ctest -R"):
                if not any(re.search(value, name) for name in checkout.tests()):
                    fault(where, f"ctest -R '{value}' selects no test of the default tree")
            elif argument in ("-L", "-LE") and needs_tree(checkout, where, "ctest -L"):
                if not any(re.search(value, label) for label in checkout.labels()):
                    fault(where, f"ctest {argument} '{value}' selects no label of the default tree")
        elif argument not in CTEST_FLAGS:
            fault(where, f"ctest: the checker does not know the argument {argument}")
        index += 1
    # Every test it runs can start: its programs of the tree are built.
    if "-N" not in arguments and preset in (None, "default") and checkout.build is not None:
        commands = checkout.test_commands()
        for name in checkout.selected_tests(selection):
            for word in commands.get(name, []):
                why = checkout.unbuilt_program(word, built) if word.startswith(checkout.build + os.sep) else None
                if why:
                    fault(where, f"ctest {' '.join(arguments)}: the test {name} cannot run: {why}")
                    break
    if "-N" in arguments and preset in (None, "default") and needs_tree(checkout, where, "ctest -N"):
        run_cheap(where, ["ctest", "--test-dir", checkout.build] + [a for a in arguments if a != "--preset" and a != preset],
                  checkout.root)


def check_command(checkout, where, command, built):
    """`built`: the targets built by the commands before it in its block, and the folders of build/
    they made ("folder:build/NAME"), which it adds to."""
    counts["commands"] += 1
    env = []
    while command and re.fullmatch(r"[A-Za-z_]\w*=.*", command[0]):
        env.append(command[0].split("=", 1)[0])
        command = command[1:]
    # A folder of build/ that it names is a preset's tree, or one that it or a command before it in
    # its block makes (git clone ... build/NAME).
    if command[:2] == ["git", "clone"]:
        made = [word for word in command[2:] if not word.startswith("-")]
        if len(made) == 2:
            built.add("folder:" + made[1].rstrip("/"))
    for word in command:
        folder = re.match(r"(?:-[-\w]+=)?(build/[^/\s]+)(?:/|$)", word)
        if folder and folder.group(1) not in checkout.preset_trees and "folder:" + folder.group(1) not in built:
            fault(where, f"{word}: {folder.group(1)} is no preset's tree, and no command before it in its block makes it")
    # Wrappers that run the rest of the line.
    while command:
        if command[0] == "taskset" and len(command) > 3 and command[1] == "-c":
            command = command[3:]
        elif command[0] == "setarch" and len(command) > 3 and command[2] == "-R":
            command = command[3:]
        elif command[0] == "env" and len(command) > 1:
            # env's assignments reach the command it runs; the loader's own (LD_PRELOAD) name a
            # library of the build, which must be one of its targets.
            command = command[1:]
            while command and re.fullmatch(r"[A-Za-z_]\w*=.*", command[0]):
                variable, value = command[0].split("=", 1)
                command = command[1:]
                if variable == "LD_PRELOAD":
                    library = re.search(r"lib(\w+)\.so$", value)
                    if not library:
                        fault(where, f"LD_PRELOAD={value}: no library of the build")
                    elif needs_tree(checkout, where, "LD_PRELOAD") and library.group(1) not in checkout.targets():
                        fault(where, f"LD_PRELOAD={value}: no target of the build is named {library.group(1)}")
                else:
                    env.append(variable)
        elif command[0] == "bench/withBusyCores.sh" and len(command) > 2:
            check_checkout_script(checkout, where, command[0], [], env)
            env = []
            command = command[2:]
        else:
            break
    if not command:
        return
    name, arguments = command[0], command[1:]
    if name in ("python3", "bash") and arguments and "/" in arguments[0]:
        name, arguments = arguments[0], arguments[1:]
        if not os.path.isfile(os.path.join(checkout.root, name)):
            fault(where, f"{name}: no such file in the checkout")
            return
        text = text_of(os.path.join(checkout.root, name))
        for switch in switches_of(arguments):
            if switch not in text:
                fault(where, f"{name} takes no switch {switch} (it is nowhere in its text)")
        return
    if name.startswith("build/"):
        check_tree_program(checkout, where, name, arguments, env, built)
    elif os.path.basename(name) == "trialdeck":
        check_program_arguments(checkout, where, arguments)
    elif name.startswith(ROOT_FOLDERS):
        check_checkout_script(checkout, where, name, arguments, env)
    elif name == "cmake":
        check_cmake(checkout, where, arguments, built)
    elif name == "ctest":
        check_ctest(checkout, where, arguments, built)
    elif name in OUTSIDE_COMMANDS:
        if name != "cd" and shutil.which(name) is None:
            fault(where, f"{name} is not installed")
    else:
        fault(where, f"the checker does not know the command {name}")


def is_inline_command(span):
    """A command in running text: one that starts a script, a program or CMake, with no placeholder
    (<file>, [optional], ..., {a,b}, or a word in capitals other than a test set)."""
    if not re.match(r"([A-Z_]+=\S+ )*(scripts/|bench/|build/|cmake |ctest |trialdeck )", span):
        return False
    if re.search(r"[<>\[\]{}]|\.\.\.", span):
        return False
    words = [w for w in span.split() if "=" not in w]
    return not any(re.fullmatch(r"[A-Z][A-Z_]+", w) and w not in ("ALL", "QM", "CORE", "PROB", "PROBABILISTIC")
                   for w in words)


def heading_slugs(path):
    slugs = set()
    in_fence = False
    for line in text_of(path).splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
        elif not in_fence and re.match(r"#{1,6} ", line):
            slugs.add(slug(line.lstrip("#")))
    return slugs


def check_file(checkout, path, readme_links):
    relative = os.path.relpath(path, checkout.root)
    lines = text_of(path).splitlines()
    folder = os.path.dirname(path)
    fence = None
    pending = ""
    built = set()  # what the commands of the block so far build and make (see check_command)
    for number, line in enumerate(lines, 1):
        where = f"{relative}:{number}"
        if line.startswith("```"):
            if fence is None:
                fence = line[3:].strip()
                built = set()
                if fence not in ("sh", "text"):
                    fault(where, f"a block marked \"{fence}\": mark commands ```sh and output ```text")
            else:
                fence = None
            continue
        if fence == "sh":
            pending += line
            if pending.endswith("\\"):
                pending = pending[:-1] + " "
                continue
            try:
                words = words_of(pending)
            except ValueError as error:
                fault(where, f"cannot read the command ({error})")
                words = []
            pending = ""
            for command in simple_commands(words):
                check_command(checkout, where, command, built)
            continue
        if fence is not None:
            continue
        # A link's text may wrap to the next line: each link is taken on the line where it begins.
        following = lines[number] if number < len(lines) and not lines[number].startswith("```") else ""
        joined = line + "\n" + following
        for match in re.finditer(r"\[[^\]]*\]\(([^)\s]+)\)", joined):
            if match.start() >= len(line):
                continue
            target = match.group(1)
            if re.match(r"[a-z]+:", target):
                continue
            counts["links"] += 1
            file_part, _, anchor = target.partition("#")
            resolved = os.path.realpath(os.path.join(folder, file_part)) if file_part else path
            if not os.path.exists(resolved):
                fault(where, f"the link {target} leads to no file")
                continue
            if path.endswith("README.md") and os.path.dirname(path) == checkout.root:
                readme_links.add(resolved)
            if anchor and resolved.endswith(".md") and anchor not in heading_slugs(resolved):
                fault(where, f"the link {target}: {os.path.relpath(resolved, checkout.root)} has no heading #{anchor}")
        for span in re.findall(r"`([^`]+ [^`]+)`", line):
            if is_inline_command(span):
                for command in simple_commands(words_of(span)):
                    check_command(checkout, where, command, set())
        for span in re.findall(r"`([^`\s]+)`", line):
            if not span.startswith(ROOT_FOLDERS) or re.search(r"[<>{}*]|\.\.\.", span):
                continue
            counts["paths"] += 1
            if not os.path.exists(os.path.join(checkout.root, span.rstrip("/"))):
                fault(where, f"`{span}` names no file or folder of the checkout")
    if fence is not None:
        fault(f"{relative}:{len(lines)}", "a block is not closed")


def main():
    parser = argparse.ArgumentParser(description="Checks the README and docs/ against the checkout.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--build")
    options = parser.parse_args()
    checkout = Checkout(options.root, options.build)
    readme = os.path.join(checkout.root, "README.md")
    docs_folder = os.path.join(checkout.root, "docs")
    docs = sorted(os.path.join(docs_folder, n) for n in os.listdir(docs_folder) if n.endswith(".md")) \
        if os.path.isdir(docs_folder) else []
    readme_links = set()
    for path in [readme] + docs:
        try:
            check_file(checkout, path, readme_links)
        except RuntimeError as error:
            fault(os.path.relpath(path, checkout.root), str(error))
    for path in docs:
        relative = os.path.relpath(path, checkout.root)
        if os.path.realpath(path) not in readme_links:
            fault(relative, "is not linked from README.md")
        lines = text_of(path).splitlines()
        if len(lines) < 3 or not lines[0].startswith("# ") or lines[1] != "" \
                or not lines[2].startswith("What this file is for: "):
            fault(f"{relative}:1", "must open with its title, a blank line and \"What this file is for: ...\"")
    for text in faults:
        print(f"check-docs: {text}")
    print(f"check-docs: {len(docs)} files of docs/ and the README; {counts['commands']} commands checked, "
          f"{counts['run']} of them run; {counts['links']} links, {counts['paths']} paths; "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
