#!/usr/bin/env python3
"""Writes native/app/src/localisation/unicode_tables.cpp, the Unicode tables behind unicode_text,
and support/text/src/white_space.cpp, the White_Space property every layer shares.

Run from anywhere with Python 3 (only the standard library is used):

    python3 tools/gen_unicode_tables.py

The build never runs this script; the generated files are committed and compiled as ordinary
sources. Re-run it when moving to a newer Unicode version (the one used is that of the Python
running the script, and is written into each generated file's header).

Where the data comes from:
- General categories: unicodedata.category.
- The full lower-case mapping: str.lower of each single character, which is the simple mapping
  plus the unconditional full mappings of SpecialCasing (U+0130 -> U+0069 U+0307). Conditional
  mappings never apply to a single character, and the language-specific ones are not wanted.
- Cased: the Lowercase or Uppercase property or category Lt, which str.islower, str.isupper and
  str.istitle report for a single character.
- Case_Ignorable: unicodedata exposes neither it nor the Word_Break values it is built from, but
  str.lower applies the Final_Sigma rule with it, so it is read back through str.lower.
- White_Space: categories Zs, Zl and Zp plus the fixed controls U+0009..U+000D and U+0085,
  checked against str.isspace (which adds only the separators U+001C..U+001F).
"""

import os
import sys
import unicodedata

MAX_CODE_POINT = 0x10FFFF
SIGMA = "\u03a3"
FINAL_SIGMA = "\u03c2"

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUTPUT = os.path.join(ROOT, "native", "app", "src", "localisation", "unicode_tables.cpp")
WHITE_SPACE_OUTPUT = os.path.join(ROOT, "support", "text", "src", "white_space.cpp")


def code_points():
    for cp in range(MAX_CODE_POINT + 1):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        yield cp


def ranges_of(predicate):
    """Sorted, disjoint, maximal [first, last] runs of the code points that satisfy predicate."""
    out = []
    for cp in range(MAX_CODE_POINT + 1):
        if not predicate(cp):
            continue
        if out and out[-1][1] == cp - 1:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def is_cased(cp):
    ch = chr(cp)
    return ch.islower() or ch.isupper() or ch.istitle()


def ends_in_final_sigma(text):
    return text.lower().endswith(FINAL_SIGMA)


def is_case_ignorable(cp):
    # Before a capital sigma, a case-ignorable character is skipped when looking for a cased
    # letter, while any other character ends the search: after an uncased space it hides nothing,
    # after a cased "A" it lets the sigma take its final form.
    ch = chr(cp)
    return ends_in_final_sigma("A" + ch + SIGMA) and not ends_in_final_sigma(" " + ch + SIGMA)


WHITE_SPACE_CONTROLS = set(range(0x09, 0x0E)) | {0x85}


def is_white_space(cp):
    if cp in WHITE_SPACE_CONTROLS:
        return True
    return unicodedata.category(chr(cp)) in ("Zs", "Zl", "Zp")


NOT_PRINTING = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp"}


def prints(cp):
    category = unicodedata.category(chr(cp))
    if category in NOT_PRINTING:
        return False
    return category != "Zs" or cp == 0x20


def lower_mappings():
    """(simple, full): simple maps a code point to one other; full to two or more."""
    simple = {}
    full = {}
    for cp in code_points():
        lower = chr(cp).lower()
        if lower == chr(cp):
            continue
        if len(lower) == 1:
            simple[cp] = ord(lower)
        else:
            full[cp] = [ord(c) for c in lower]
    return simple, full


def lower_runs(simple):
    """Runs [first, last, delta, stride]: every stride-th code point from first to last maps to
    itself plus delta, and no other code point in between has a mapping. Stride 2 covers the
    alternating capital/small pairs of the Latin, Greek and Cyrillic extension blocks."""
    runs = []
    for cp in sorted(simple):
        delta = simple[cp] - cp
        if runs:
            run = runs[-1]
            first, last, run_delta, stride = run
            gap = cp - last
            if run_delta == delta:
                if first == last and gap in (1, 2):
                    run[1], run[3] = cp, gap
                    continue
                if gap == stride:
                    run[1] = cp
                    continue
        runs.append([cp, cp, delta, 1])
    return runs


def check(simple, full, runs, white_space):
    for cp, lower in simple.items():
        assert is_cased(cp), "a mapped character that is not cased: U+%04X" % cp
        hits = [r for r in runs if r[0] <= cp <= r[1] and (cp - r[0]) % r[3] == 0]
        assert len(hits) == 1 and cp + hits[0][2] == lower, "run table misses U+%04X" % cp
    for first, last, _, stride in runs:
        assert all(cp in simple for cp in range(first, last + 1, stride))
        assert all(cp not in full for cp in range(first, last + 1))
    assert all(len(m) <= 3 for m in full.values())
    assert not is_case_ignorable(ord(SIGMA)) and is_cased(ord(SIGMA))
    spaces = {cp for cp in code_points() if chr(cp).isspace()}
    ws = {cp for first, last in white_space for cp in range(first, last + 1)}
    assert ws <= spaces and spaces - ws == set(range(0x1C, 0x20)), "White_Space drifted"


def hex_cp(cp):
    return "0x%04X" % cp


def emit_rows(lines, rows):
    """Packs the rows into lines of at most 100 columns, after a four-space indent."""
    line = ""
    for row in rows:
        if line and 4 + len(line) + 1 + len(row) > 100:
            lines.append("    " + line)
            line = ""
        line = row if not line else line + " " + row
    if line:
        lines.append("    " + line)


def emit_ranges(lines, name, ranges):
    lines.append("constexpr CodeRange %s[] = {" % name)
    emit_rows(lines, ["{%s, %s}," % (hex_cp(a), hex_cp(b)) for a, b in ranges])
    lines.append("};")
    lines.append("")


def header(version):
    return f"""\
// Generated by tools/gen_unicode_tables.py from the Unicode {version} character database; do not
// edit. Every table is sorted by code point, and its ranges are disjoint.
//
// LOWER_RUNS and LOWER_EXPANSIONS: the full lower-case mapping without language tailoring. A run
// maps every stride-th code point from first to last to itself plus delta; an expansion maps one
// code point to several (U+0130 to U+0069 U+0307). Capital sigma's final form depends on the
// characters around it, so it is decided in code with CASED and CASE_IGNORABLE.
//
// PRINTING: the characters that print. A character prints unless its general category is
// Cc, Cf, Cs, Co or Cn (controls, format characters, surrogates, private use, unassigned), Zl or
// Zp (the line and paragraph separators), or Zs other than U+0020 (the no-break and sized spaces,
// which a reader cannot tell from a plain space). So every visible character prints, as does the
// plain space, and everything invisible, line-breaking or ambiguous is left to be escaped.
// Compared with "every category but C", the only difference is that Zl, Zp and the spaces other
// than U+0020 do not print. Characters assigned after Unicode {version} are unassigned here and so
// do not print.
"""


def generate():
    simple, full = lower_mappings()
    runs = lower_runs(simple)
    cased = ranges_of(lambda cp: not 0xD800 <= cp <= 0xDFFF and is_cased(cp))
    ignorable = ranges_of(lambda cp: not 0xD800 <= cp <= 0xDFFF and is_case_ignorable(cp))
    white_space = ranges_of(lambda cp: not 0xD800 <= cp <= 0xDFFF and is_white_space(cp))
    printing = ranges_of(lambda cp: not 0xD800 <= cp <= 0xDFFF and prints(cp))
    check(simple, full, runs, white_space)

    lines = header(unicodedata.unidata_version).splitlines()
    lines += [
        "",
        '#include "unicode_tables.h"',
        "",
        "namespace velmora::localisation::unicode_tables {",
        "",
        "namespace {",
        "",
        "// clang-format off",
        "constexpr LowerRun LOWER_RUNS[] = {",
    ]
    emit_rows(
        lines,
        ["{%s, %s, %d, %d}," % (hex_cp(a), hex_cp(b), d, s) for a, b, d, s in runs],
    )
    lines += ["};", "", "constexpr LowerExpansion LOWER_EXPANSIONS[] = {"]
    for cp in sorted(full):
        to = full[cp] + [0] * (3 - len(full[cp]))
        lines.append(
            "    {%s, {%s}, %d},"
            % (hex_cp(cp), ", ".join(hex_cp(c) for c in to), len(full[cp]))
        )
    lines += ["};", ""]
    emit_ranges(lines, "CASED", cased)
    emit_ranges(lines, "CASE_IGNORABLE", ignorable)
    emit_ranges(lines, "PRINTING", printing)
    lines += [
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "std::span<const LowerRun> lower_runs() { return LOWER_RUNS; }",
        "std::span<const LowerExpansion> lower_expansions() { return LOWER_EXPANSIONS; }",
        "std::span<const CodeRange> cased() { return CASED; }",
        "std::span<const CodeRange> case_ignorable() { return CASE_IGNORABLE; }",
        "std::span<const CodeRange> printing() { return PRINTING; }",
        "",
        "}  // namespace velmora::localisation::unicode_tables",
    ]
    return "\n".join(lines) + "\n", generate_white_space(white_space)


def generate_white_space(white_space):
    version = unicodedata.unidata_version
    lines = [
        "// Generated by tools/gen_unicode_tables.py from the Unicode %s character database; do not"
        % version,
        "// edit. WHITE_SPACE is sorted by code point, and its ranges are disjoint.",
        "",
        '#include "white_space.h"',
        "",
        "namespace velmora::text {",
        "namespace {",
        "",
        "struct WhiteSpaceRange {",
        "  char32_t first;",
        "  char32_t last;",
        "};",
        "",
        "// clang-format off",
        "constexpr WhiteSpaceRange WHITE_SPACE[] = {",
    ]
    emit_rows(lines, ["{%s, %s}," % (hex_cp(a), hex_cp(b)) for a, b in white_space])
    lines += [
        "};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "bool is_white_space(char32_t c) {",
        "  for (const WhiteSpaceRange& r : WHITE_SPACE) {",
        "    if (c < r.first) return false;",
        "    if (c <= r.last) return true;",
        "  }",
        "  return false;",
        "}",
        "",
        "}  // namespace velmora::text",
    ]
    return "\n".join(lines) + "\n"


def main():
    tables, white_space = generate()
    for path, text in ((OUTPUT, tables), (WHITE_SPACE_OUTPUT, white_space)):
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("wrote %s" % os.path.normpath(path), file=sys.stderr)


if __name__ == "__main__":
    main()
