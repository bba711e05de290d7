#!/usr/bin/env python3
"""The editors' files against the real compiler.

Compiles small broken games with umc (faults in the main file and in an included one) and
checks that the Vim errorformat in editors/vim/compiler/umvir.vim and the VS Code problem
matchers in editors/vscode/package.json pick out each message's file, line and text from umc's
own output. Checks that both highlighters know every reserved word of the compiler's keyword
table, runs the TextMate grammar's rules over sample lines, and runs both highlighters over the
library and the examples, where nothing may show as refused. When Vim is installed it also runs
:make with the compiler file, the detection of .s files, the filetype plugin and the syntax
file in Vim itself; without Vim those checks are left out (and said so).

Arguments: the folder of the programs, the source folder.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

BIN, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
UMC = os.path.join(BIN, "umc")
EDITORS = os.path.join(SOURCE, "editors")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# The broken games: file name -> text. `print N` after each fault keeps the scan on the
# fault's line when the compiler reports it.
PART = """// A part with a fault: a string added to a number.
property int count
method broken { print 1 + "x" print 2 }
"""

# A message about an included file before those about the main file.
MIXED = {
    "parts/bad.s": PART,
    "mixed.s": """// A game with faults in itself and in a part.
#include "parts/bad.s"
int n
class thing { {thing} }
method init {
  n = "y" print 3
  print q print 4
}
""",
}
MIXED_MESSAGES = [
    ("parts/bad.s", 3, "Error", "Type must be int"),
    (None, 6, "Error", "Different types in assignment"),
    (None, 7, "Fatal Error", '"q" is not a valid expression'),
]

# Messages about the main file before the first about an included file.
MAIN_FIRST = {
    "parts/bad.s": PART,
    "first.s": """int n
method init { n = "y" print 3 }
#include "parts/bad.s"
class thing { {thing} }
""",
}
MAIN_FIRST_MESSAGES = [
    (None, 2, "Error", "Different types in assignment"),
    ("parts/bad.s", 3, "Error", "Type must be int"),
]

# A game that clashes with the library: the messages name the library's file by its name.
LIBRARY = {
    "clash.s": """property int name
#include "world.s"
method init { }
""",
}


def write_game(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def compile_game(folder, source):
    run = subprocess.run([UMC, source], cwd=folder, capture_output=True, text=True)
    check(run.returncode == 1, f"umc {source}: exit status {run.returncode}, not 1")
    return run.stdout.splitlines()


# --- Vim's errorformat, read out of the compiler file and turned into Python patterns -------

def vim_errorformat():
    with open(os.path.join(EDITORS, "vim/compiler/umvir.vim")) as f:
        lines = f.read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("CompilerSet errorformat="))
    value = lines[start][len("CompilerSet errorformat="):]
    for line in lines[start + 1:]:
        stripped = line.lstrip()
        if not stripped.startswith("\\"):
            break
        value += stripped[1:]
    # The :set value: a backslash takes the next character as it stands.
    option, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            i += 1
        option += value[i]
        i += 1
    return option


def errorformat_items(option):
    """Each item of an 'errorformat' as (ignored, compiled pattern), for the items used here."""
    items, item, i = [], "", 0
    while i < len(option):  # items are split at commas not escaped with a backslash
        if option[i] == "\\" and i + 1 < len(option) and option[i + 1] == ",":
            item += ","
            i += 2
            continue
        if option[i] == ",":
            items.append(item)
            item = ""
        else:
            item += option[i]
        i += 1
    items.append(item)
    result = []
    for item in items:
        ignored = item.startswith("%-G")
        body = item[3:] if ignored else item
        pattern, i = "^", 0
        while i < len(body):
            if body.startswith("%.%#", i):
                pattern += ".*"
                i += 4
            elif body[i] == "%":
                kind = body[i + 1]
                # %f followed by a character matches as little as it can before it, as Vim does.
                pattern += {"l": r"(?P<l>\d+)", "f": r"(?P<f>.+?)", "m": r"(?P<m>.+)", "t": r"(?P<t>.)"}[kind]
                i += 2
            else:
                pattern += re.escape(body[i])
                i += 1
        result.append((ignored, re.compile(pattern + "$")))
    return result


def errorformat_entries(items, lines):
    """The quickfix entries Vim makes of the lines: (file or None, line, type, text)."""
    entries = []
    for line in lines:
        for ignored, pattern in items:
            m = pattern.match(line)
            if m:
                if not ignored:
                    entries.append((m.groupdict().get("f"), int(m["l"]), m["t"].upper(), m["m"]))
                break
    return entries


# --- VS Code's problem matchers, applied as its task system applies them ---------------------

def vscode_matchers():
    with open(os.path.join(EDITORS, "vscode/package.json")) as f:
        package = json.load(f)["contributes"]
    patterns = {p["name"]: p.get("patterns", [p]) for p in package["problemPatterns"]}
    matchers = {}
    for m in package["problemMatchers"]:
        check(m["fileLocation"][0] in ("autoDetect", "relative"), f"{m['name']}: file location")
        compiled = []
        for p in patterns[m["pattern"].lstrip("$")]:
            fields = {k: v for k, v in p.items() if k not in ("regexp", "name", "loop")}
            compiled.append((re.compile(p["regexp"]), fields, p.get("loop", False)))
        matchers[m["name"]] = compiled
    return matchers


def vscode_problems(matchers, lines):
    """The problems VS Code reports: (matcher, file, line, code, message).

    Each matcher of n patterns tries the last n lines; a match clears the lines kept, and a
    matcher whose last pattern loops goes on with each following line until one does not
    match (then that line is tried afresh by all)."""
    problems, buffer, active = [], [], None
    longest = max(len(m) for m in matchers.values())

    def fill(data, fields, match):
        for key, group in fields.items():
            if key not in data and group < len(match.groups()) + 1 and match.group(group) is not None:
                data[key] = match.group(group)

    def problem(name, data):
        if data.get("file") and data.get("line") and data.get("message"):
            problems.append((name, data["file"], int(data["line"]), data.get("code"), data["message"]))
            return True
        return False

    for line in lines:
        if active is not None:
            name, data = active
            regexp, fields, _ = matchers[name][-1]
            m = regexp.search(line)
            found = dict(data)
            if m:
                fill(found, fields, m)
            if m and problem(name, found):
                continue
            buffer, active = [], None
        buffer = (buffer + [line])[-longest:]
        for start in range(len(buffer)):
            found = False
            for name, patterns in matchers.items():
                if len(patterns) != len(buffer) - start:
                    continue
                data = {}
                for (regexp, fields, _), text in zip(patterns, buffer[start:]):
                    m = regexp.search(text)
                    if not m:
                        break
                    fill(data, fields, m)
                else:
                    if patterns[-1][2]:
                        active = (name, data)
                    if problem(name, dict(data)):
                        buffer, found = [], True
                        break
            if found:
                break
    return problems


def vscode_run(matchers, source, lines):
    """What a task that prints `Compiling SOURCE` before running umc hands the matchers."""
    return vscode_problems(matchers, [f"Compiling {source}"] + lines)


def expected_vscode(source, messages):
    return [("umc" if f is None else "umc-included", f or source, n, kind, text) for f, n, kind, text in messages]


# --- A small TextMate tokenizer for the grammar's rules on one line --------------------------

def grammar_rules(grammar, patterns):
    rules = []
    for p in patterns:
        if "include" in p:
            rules += grammar_rules(grammar, [grammar["repository"][p["include"].lstrip("#")]])
        elif "patterns" in p and "match" not in p and "begin" not in p:
            rules += grammar_rules(grammar, p["patterns"])
        else:
            rules.append(p)
    return rules


def tokenize_lines(grammar, lines):
    """For each line, (scope, text) for each matched token and for each stretch of a region
    that no rule in it matches, with the scopes of nested rules joined by spaces; what no rule
    matches outside every region is left out. Regions (strings, comments, phrases) stay open
    from one line to the next, as in an editor."""
    regions = []  # the open regions, innermost last: (rule, scope, end pattern)
    result = []
    for text in lines:
        tokens = []

        def add(scope, piece):
            if scope and piece:
                tokens.append((scope, piece))

        def captured(scope, captures, m):
            for group, capture in sorted(captures.items(), key=lambda c: int(c[0])):
                if m.group(int(group)) is not None:
                    add(" ".join(s for s in (scope, capture["name"]) if s), m.group(int(group)))

        position = 0
        while True:
            rule_in, scope, end = regions[-1] if regions else (None, "", None)
            rules = grammar_rules(grammar, rule_in.get("patterns", []) if rule_in else grammar["patterns"])
            best = None
            if end is not None:
                e = end.search(text, position)
                if e:
                    best = (e.start(), None, e)
            for rule in rules:
                m = re.compile(rule.get("match") or rule["begin"]).search(text, position)
                if m and (best is None or m.start() < best[0]):
                    best = (m.start(), rule, m)
            if best is None:
                add(scope, text[position:])
                break
            start, rule, m = best
            add(scope, text[position:start])
            position = max(m.end(), m.start() + 1)
            if rule is None:  # the innermost region ends
                captured(scope, rule_in.get("endCaptures", {}), m)
                if not rule_in.get("endCaptures"):
                    add(scope, m.group(0))
                regions.pop()
                continue
            inner = " ".join(s for s in (scope, rule.get("name", "")) if s)
            captures = rule.get("captures") or rule.get("beginCaptures") or {}
            captured(inner, captures, m)
            if not captures:
                add(inner, m.group(0))
            if "begin" in rule:
                regions.append((rule, inner, re.compile(rule["end"])))
            if position > len(text):
                break
        result.append(tokens)
    return result


def tokenize(grammar, text):
    return tokenize_lines(grammar, [text])[0]


def scope_of(tokens, word):
    return [scope for scope, text in tokens if text == word]


# --- The checks -------------------------------------------------------------------------------

def reserved_words():
    with open(os.path.join(SOURCE, "compiler/names.cpp")) as f:
        text = f.read()
    table = re.search(r"keyword_texts\[NKEYWORDS\] = \{(.*?)\};", text, re.S).group(1)
    words = re.findall(r'"([a-z_]+)"', table)
    check(len(words) > 20, "the keyword table was not found in compiler/names.cpp")
    return words


def check_keywords(grammar):
    words = reserved_words()
    with open(os.path.join(EDITORS, "vim/syntax/umvir.vim")) as f:
        vim_words = set()
        for line in f:
            if line.startswith("syntax keyword "):
                vim_words.update(w for w in line.split()[3:] if "=" not in w)
    for word in words:
        check(word in vim_words, f"vim syntax: reserved word {word} is not a keyword")
        for spelling in (word, word.upper()):
            scopes = scope_of(tokenize(grammar, f"x {spelling} y"), spelling)
            check(len(scopes) == 1 and scopes[0] != "", f"grammar: {spelling} is not highlighted")
    # A name that merely starts with a reserved word is none.
    for name in ("printer", "print_it", "ifs", "int2", "classes"):
        check(scope_of(tokenize(grammar, f"x {name} y"), name) == [], f"grammar: {name} taken for a keyword")


# Sample lines for the grammar: (line, token text, a scope its scopes must include).
GRAMMAR_CASES = [
    ('#include "parts/rooms.s"', "#include", "keyword.control.directive.include.umvir"),
    ('#INCLUDE "parts/rooms.s"', "parts/rooms.s", "entity.name.file.include.umvir"),
    ("#includes", "#", "invalid.illegal.character.umvir"),
    ("# 5", "#", "invalid.illegal.character.umvir"),
    ('print "a\\nb"', "\\n", "constant.character.escape.umvir"),
    ('print "a\\Nb"', "\\N", "constant.character.escape.umvir"),
    ('print "say \\"hi\\""', '\\"', "constant.character.escape.umvir"),
    ('print "\\5C"', "\\5C", "constant.character.escape.umvir"),
    ('print "\\zz"', "\\zz", "invalid.illegal.escape.umvir"),
    ('print "if 12"', "if 12", "string.quoted.double.umvir"),
    ("x = 12 // if print", "// if print", "comment.line.double-slash.umvir"),
    ("x = 1 /* if */ print 2", " if ", "comment.block.umvir"),
    ("x = 12", "12", "constant.numeric.decimal.umvir"),
    ("if x != 3 print 1", "!=", "keyword.operator.comparison.umvir"),
    ("if x ! 3", "!", "invalid.illegal.character.umvir"),
    ("print 1;", ";", "invalid.illegal.character.umvir"),
    ("f 1, 2", ",", "invalid.illegal.character.umvir"),
    ("class lamp { {brass lamp} {lamp} }", "lamp", "entity.name.type.class.umvir"),
    ("class lamp { {brass lamp} {lamp} }", "brass lamp", "string.unquoted.phrase.umvir"),
    ("method take object thing verbs { {take thing} } { print 1 }", "take thing", "string.unquoted.phrase.umvir"),
    ("method take object thing verbs { {take thing} } { print 1 }", "take", "entity.name.function.umvir"),
    ("method int in_reach { return 1 }", "in_reach", "entity.name.function.umvir"),
    ("property string name", "name", "variable.other.property.umvir"),
]


def check_grammar():
    path = os.path.join(EDITORS, "textmate/umvir.tmLanguage.json")
    with open(path) as f:
        grammar = json.load(f)
    with open(os.path.join(EDITORS, "vscode/syntaxes/umvir.tmLanguage.json")) as f:
        check(json.load(f) == grammar, "the VS Code extension's grammar differs from editors/textmate's")
    with open(os.path.join(EDITORS, "vscode/package.json")) as f:
        package = json.load(f)["contributes"]
    check(package["grammars"][0]["scopeName"] == grammar["scopeName"], "package.json: grammar scope")
    check(package["languages"][0]["firstLine"] == grammar["firstLineMatch"], "package.json: first line")
    for line, token, scope in GRAMMAR_CASES:
        scopes = scope_of(tokenize(grammar, line), token)
        check(any(scope in s.split() for s in scopes), f"grammar: {token!r} in {line!r} has {scopes}, not {scope}")
    # Phrases belong to classes and patterns only: braces of a block are no phrase.
    scopes = scope_of(tokenize(grammar, "method init { {print 1} }"), "{")
    check(all("phrase" not in s for s in scopes), "grammar: a block taken for a phrase")
    first_line = re.compile(grammar["firstLineMatch"])
    for line, game in [("#include \"world.s\"", True), ("class lamp { {lamp} }", True),
                       ("int score", True), ("Property string name", True),
                       ("// vim: set filetype=umvir:", True), ("\t.text", False),
                       ("\tint $0x80", False), ("#include <stdio.h>", False)]:
        check(bool(first_line.search(line)) == game, f"grammar: first line {line!r}")
    check_keywords(grammar)
    # The kit's own sources have nothing the compiler refuses.
    for path in kit_sources():
        with open(path) as f:
            lines = f.read().splitlines()
        for number, tokens in enumerate(tokenize_lines(grammar, lines), 1):
            bad = [token for token in tokens if "invalid" in token[0]]
            check(bad == [], f"grammar: {os.path.relpath(path, SOURCE)}:{number}: {bad}")


def kit_sources():
    return sorted(os.path.join(SOURCE, folder, name) for folder in ("lib", "examples")
                  for name in os.listdir(os.path.join(SOURCE, folder)) if name.endswith(".s"))


def check_messages(folder):
    efm = errorformat_items(vim_errorformat())
    matchers = vscode_matchers()
    for files, source, messages in [(MIXED, "mixed.s", MIXED_MESSAGES), (MAIN_FIRST, "first.s", MAIN_FIRST_MESSAGES)]:
        game = os.path.join(folder, source[:-2])
        os.makedirs(game)
        write_game(game, files)
        for named in (source, os.path.join(game, source)):  # relative to umc's folder, and absolute
            prefix = "" if named == source else game + "/"
            want = [(prefix + f if f else None, n, kind, text) for f, n, kind, text in messages]
            lines = compile_game(game, named)
            got = errorformat_entries(efm, lines)
            check(got == [(f, n, "E", text) for f, n, _, text in want],
                  f"errorformat on umc {named}: {got}, not {want}\n  output: {lines}")
            problems = vscode_run(matchers, named, lines)
            expected = expected_vscode(named, want)
            if source == "mixed.s":
                # A matcher takes its file from the output only: $umc stops at the first message
                # about an included file. None may be given to the wrong file.
                expected = [p for p in expected if p[0] == "umc-included"]
            check(problems == expected, f"problem matchers on umc {named}: {problems}, not {expected}")


# --- Vim itself, when it is installed ---------------------------------------------------------

def run_vim(folder, script):
    path = os.path.join(folder, "check.vim")
    with open(path, "w") as f:
        # Modelines off, as Vim has them for root: detection reads the filetype's modeline itself.
        f.write("set nocompatible nomodeline\nlet &runtimepath = %s . ',' . &runtimepath\n"
                "filetype plugin on\nsyntax on\nlet g:results = []\n" % json.dumps(os.path.join(EDITORS, "vim")))
        f.write(script)
        f.write("\ncall writefile([json_encode(g:results)], 'results.json')\nqall!\n")
    run = subprocess.run(["vim", "-Nu", "NONE", "-i", "NONE", "-es", "-S", path],
                         cwd=folder, capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)
    try:
        with open(os.path.join(folder, "results.json")) as f:
            return json.load(f)
    except FileNotFoundError:
        failures.append(f"vim wrote no results: {run.stdout} {run.stderr}")
        return None


def check_vim_make(folder):
    cases = [(MIXED, "mixed.s", MIXED_MESSAGES), (LIBRARY, "clash.s", None)]
    for files, source, messages in cases:
        game = os.path.join(folder, "vim_" + source[:-2])
        os.makedirs(game)
        write_game(game, files)
        results = run_vim(game, f"""
let g:umvir_umc = {json.dumps(os.path.abspath(UMC))}
edit {source}
compiler umvir
silent make!
for e in getqflist()
  call add(g:results, [fnamemodify(bufname(e.bufnr), ':p'), e.lnum, e.type, e.text, e.valid])
endfor
call add(g:results, v:errmsg)
""")
        if results is None:
            continue
        errmsg = results.pop()
        check(errmsg == "", f"vim :make {source}: {errmsg}")
        if messages is not None:
            want = [[os.path.join(game, f or source), n, "E", text, 1] for f, n, _, text in messages]
            check(results == want, f"vim :make {source}: {results}, not {want}")
        else:
            world = os.path.join(os.path.realpath(SOURCE), "lib", "world.s")
            with open(world) as f:
                lines = len(f.read().splitlines())
            check(len(results) > 0, "vim :make clash.s: no entries")
            for name, line, kind, text, valid in results:
                check(name == world and 0 < line <= lines + 1 and
                      text in ("Type must be string", "Different types in assignment"),
                      f"vim :make clash.s: entry {[name, line, kind, text, valid]} (library file {world})")


# Files for detection: name, text, whether Vim takes it for a game.
DETECTION = [
    ("asm_directives.s", "\t.file\t\"x.c\"\n\t.text\nmain:\n\tint $0x80\n", False),
    ("asm_include.s", "#include \"defs.h\"\n\t.text\n", False),
    ("asm_comment.s", "// startup code\n\t.globl _start\n", False),
    ("comments_only.s", "// nothing yet\n/* to come */\n", False),
    ("game_comment.s", "/* The\n   Game */\n// more\nobject garden\n", True),
    ("game_includes.s", "#include \"world.s\"\n#INCLUDE \"verbs.s\"\n", True),
    ("game_class.s", "Class lamp { {lamp} }\n", True),
    ("game_method.s", "method\n  init { }\n", True),
    ("modeline.s", "\t.text\n// vim: set filetype=umvir:\n", True),
]

# Highlighting in Vim: (line, the text at a column, the syntax group there).
VIM_SYNTAX = [
    ("Class lamp { {brass lamp} }", "Class", "umvirStructure"),
    ("Class lamp { {brass lamp} }", "lamp", "umvirClassName"),
    ("Class lamp { {brass lamp} }", "brass", "umvirPhrase"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', "go}", "umvirPhrase"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', "n\\", "umvirEscape"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', "5C", "umvirEscape"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', "b\\", "umvirString"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', "zz", "umvirEscapeError"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', ";", "umvirBadChar"),
    ('method go verbs { {go} } { print "a\\n\\5Cb\\zz" ; }', "print", "umvirStatement"),
    ('#include "world.s" // the library', "#include", "umvirInclude"),
    ('#include "world.s" // the library', "world", "umvirIncluded"),
    ('#include "world.s" // the library', "the", "umvirComment"),
    ("INT x x = 12 if x != 1 print 1", "INT", "umvirType"),
    ("INT x x = 12 if x != 1 print 1", "12", "umvirNumber"),
    ("INT x x = 12 if x != 1 print 1", "!=", "umvirComparison"),
    ("INT x x = 12 if x ! 1 print 1", "!", "umvirBadChar"),
    ('print "one \\" two" print_it', "two", "umvirString"),
    ('print "one \\" two" print_it', "print_it", ""),
]


def check_vim_files(folder):
    for name, text, _ in DETECTION:
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    with open(os.path.join(folder, "syntax.s"), "w") as f:
        f.write("\n".join(line for line, _, _ in VIM_SYNTAX) + "\n")
    shutil.copy(os.path.join(SOURCE, "examples/lighthouse.s"), os.path.join(folder, "lighthouse.s"))
    names = [name for name, _, _ in DETECTION] + ["lighthouse.s"]
    sources = kit_sources()
    results = run_vim(folder, f"""
for name in {json.dumps(names)}
  execute 'edit ' . name
  call add(g:results, [&filetype, &commentstring])
endfor
edit syntax.s
call add(g:results, &commentstring)
for [line, column] in {json.dumps([[i + 1, line.index(at) + 1] for i, (line, at, _) in enumerate(VIM_SYNTAX)])}
  call add(g:results, synIDattr(synID(line, column, 1), 'name'))
endfor
let errors = []
for name in {json.dumps(sources)}
  execute 'edit ' . fnameescape(name)
  for line in range(1, line('$'))
    for column in range(1, col([line, '$']) - 1)
      if synIDattr(synID(line, column, 1), 'name') =~# 'Error\\|BadChar'
        call add(errors, printf('%s:%d:%d', name, line, column))
      endif
    endfor
  endfor
endfor
call add(g:results, errors)
call add(g:results, v:errmsg)
""")
    if results is None:
        return
    errmsg = results.pop()
    check(errmsg == "", f"vim: {errmsg}")
    errors = results.pop()
    check(errors == [], f"vim syntax: errors shown in the kit's sources at {errors[:10]}")
    for (name, _, game), (filetype, comment) in zip(DETECTION, results):
        check((filetype == "umvir") == game, f"vim detection: {name} is {filetype!r}")
        # The game's plugin loads though the assembler's loaded first.
        check(not game or comment == "// %s", f"vim ftplugin: {name} has commentstring {comment!r}")
    check(results[len(DETECTION)][0] == "umvir", "vim detection: examples/lighthouse.s")
    check(results[len(DETECTION) + 1] == "// %s", f"vim ftplugin: commentstring {results[len(DETECTION) + 1]!r}")
    for (line, at, group), got in zip(VIM_SYNTAX, results[len(DETECTION) + 2:]):
        check(got == group, f"vim syntax: {at!r} in {line!r} is {got!r}, not {group!r}")


def main():
    folder = tempfile.mkdtemp(prefix="umvir_editors_")
    try:
        check_grammar()
        check_messages(folder)
        if shutil.which("vim"):
            check_vim_make(folder)
            check_vim_files(folder)
        else:
            print("vim is not installed: the checks in Vim itself are left out")
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("editors: all checks passed")


main()
