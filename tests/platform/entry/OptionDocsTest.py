#!/usr/bin/env python3
"""The program's --help, its man page, README and XScreenSaver's description
of it name the same options.

--help, the man page (its SWITCHES and OPTIONS) and README's paragraph of
options each name every switch, option and keyword value (--stage=wide) the
others name; the description's choices set exactly the options --help lists as
settings for one run, and its command's arguments are options --help names.
Then each document in turn is given an option the others lack, or loses one,
and the comparison must say so.

Usage: OptionDocsTest.py PROGRAM SOURCE_DIR
"""
import os
import re
import shlex
import subprocess
import sys
import xml.etree.ElementTree as ET

# -x, --xx-yy, with =VALUE; /s as a switch. A dash or slash inside a word
# (full-screen, FILE.webm|DIR) starts nothing.
TOKEN = re.compile(r"(?<![\w/.~-])(?:(-{1,2}[a-z][a-z0-9]*(?:-[a-z0-9]+)*)(?:=([^\s,;)`'\"]*))?|/([a-z])\b)")
KEYWORD = re.compile(r"[a-z]{2,}")
SETTINGS_HEADING = "settings for this run only"


def names(text):
    """The options and switches a text names: each name, and name=word for each
    keyword value (not placeholders such as N or WxHxD)."""
    found = set()
    for option, value, switch in TOKEN.findall(text):
        if switch:
            found.add("/" + switch)
            continue
        found.add(option)
        for alternative in (value or "").split("|"):
            if KEYWORD.fullmatch(alternative):
                found.add(f"{option}={alternative}")
    return found


def roff_text(source):
    """Plain text of man-page source: font macros' arguments joined as they
    print, escapes undone."""
    lines = []
    for line in source.splitlines():
        if line.startswith("."):
            macro, _, rest = line[1:].partition(" ")
            try:
                args = shlex.split(rest.replace("\\", "\\\\"), posix=True)
            except ValueError:
                args = rest.split()
            glue = " " if macro in ("B", "I") else ""
            line = glue.join(a.replace("\\\\", "\\") for a in args) if macro in (
                "B", "I", "BR", "BI", "IB", "IR", "RB", "RI") else ""
        lines.append(line)
    text = "\n".join(lines)
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\e", "\\")


def man_options(source):
    """The text of the man page's SWITCHES and OPTIONS sections."""
    kept, keep = [], False
    for line in source.splitlines():
        if line.startswith(".SH"):
            keep = line.split(None, 1)[1].strip('"') in ("SWITCHES", "OPTIONS")
            continue
        if keep:
            kept.append(line)
    return roff_text("\n".join(kept))


def readme_options(source):
    """README's paragraph of options, the one that begins "Switches:"."""
    match = re.search(r"^Switches:.*?(?=\n\s*\n)", source, re.M | re.S)
    return match.group(0) if match else ""


def help_settings(help_text):
    _, _, after = help_text.partition(SETTINGS_HEADING)
    return {n for n in names(after) if "=" not in n}


def description(source):
    """(the options its choices set, those its command gives)."""
    root = ET.fromstring(source)
    chosen, command = set(), set()
    for element in root.iter():
        given = set().union(*(names(element.get(a, "")) for a in ("arg", "arg-set", "arg-unset")))
        if element.tag == "command":
            command |= given
        else:
            chosen |= given
    return {n for n in chosen if "=" not in n}, command


def compare(docs):
    """Faults among the documents: a dict of their texts by name."""
    faults = []
    sets = {
        "--help": names(docs["--help"]),
        "the man page": names(man_options(docs["the man page"])),
        "README": names(readme_options(docs["README"])),
    }
    everything = set().union(*sets.values())
    for doc, found in sets.items():
        missing = everything - found
        if missing:
            others = [d for d in sets if d != doc and missing & sets[d]]
            faults.append(f"{doc} lacks {', '.join(sorted(missing))} (named by {' and '.join(others)})")
    chosen, command = description(docs["the description"])
    settings = help_settings(docs["--help"])
    if chosen != settings:
        if settings - chosen:
            faults.append(f"the description offers no choice of {', '.join(sorted(settings - chosen))}")
        if chosen - settings:
            faults.append(f"the description sets {', '.join(sorted(chosen - settings))}, "
                          "which --help does not list as a setting")
    if command - sets["--help"]:
        faults.append(f"the description's command gives {', '.join(sorted(command - sets['--help']))}, "
                      "which --help does not name")
    return faults


def with_line(doc, text, line):
    """The document with one more option in the part the comparison reads."""
    if doc == "the man page":
        return text.replace(".SH OPTIONS\n", ".SH OPTIONS\n.TP\n.B " + line.replace("-", "\\-") + "\n", 1)
    if doc == "README":
        return text.replace("Switches: ", f"Switches: `{line}`, ", 1)
    if doc == "the description":
        return text.replace("</screensaver>", f'<boolean id="new" arg-set="{line}"/>\n</screensaver>')
    if doc == "--help":
        marker = "  --help "
        return text.replace(marker, f"  {line}      new\n{marker}", 1)
    raise ValueError(doc)


def main():
    program, source = sys.argv[1], sys.argv[2]
    result = subprocess.run([program, "--help"], capture_output=True, text=True, check=True)
    docs = {"--help": result.stdout}
    for doc, path in (("the man page", "data/install/duskmoor.6"), ("README", "README.md"),
                      ("the description", "data/install/duskmoor.xml")):
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            docs[doc] = f.read()

    failures = [f"the documents differ: {fault}" for fault in compare(docs)]
    if not readme_options(docs["README"]):
        failures.append("README has no paragraph beginning \"Switches:\"")
    if not help_settings(docs["--help"]):
        failures.append(f"--help has no \"{SETTINGS_HEADING}\" part")

    # Each document alone given an option, or a description without a choice:
    # the comparison must name what is wrong.
    cases = [(doc, with_line(doc, docs[doc], "--frobnicate=on"), "--frobnicate")
             for doc in ("--help", "the man page", "README", "the description")]
    cases.append(("the description", re.sub(r'<select id="rain">.*?</select>', "", docs["the description"],
                                            flags=re.S), "--rain"))
    cases.append(("--help", docs["--help"].replace("-fps", "-fbs"), "-fps"))
    for doc, changed, expected in cases:
        faults = compare(dict(docs, **{doc: changed}))
        if changed == docs[doc] or not any(expected in fault for fault in faults):
            failures.append(f"a change of {doc} naming {expected} went unnoticed: {faults}")

    for failure in failures:
        print("FAIL: " + failure)
    print(f"{'no' if not failures else len(failures)} faults; {len(cases)} changed documents checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
