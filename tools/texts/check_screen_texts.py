#!/usr/bin/env python3
"""Every text a screen shows comes from the text store.

Scans the screen folders (menu_ui/, editor_ui/) for quoted text handed to text components
and fails on any that is not a key of assets/localisation/UI_Localisations.xml:

- the label of Build::Button, the text of Build::Text, the placeholder of Build::InputField
  must be empty ("" or nullptr): the words come from a key bound afterwards;
- a literal assigned to a text (`->text = "..."`) may only be digits or punctuation;
- a key handed to the store's binders (ShowStoreText, Words, Say, Label, StoreString,
  StoreText, InfoPopup, Popup) must be in the file.

Usage: check_screen_texts.py [--root DIR]
"""
import argparse
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

SCREEN_DIRS = ("menu_ui", "editor_ui")
LITERAL = r'"((?:[^"\\]|\\.)*)"'
# The third argument of the widget builders is what the widget shows.
BUILDERS = re.compile(r"\b(?:B|Build)::(Button|Text|InputField)\(\s*[^,()]+(?:\([^()]*\))?\s*,\s*[^,]+,\s*" + LITERAL)
ASSIGNED = re.compile(r"(?:->|\.)text\s*=\s*" + LITERAL)
BINDERS = re.compile(r"\b(ShowStoreText|Words|Say|Label|StoreString|StoreText|InfoPopup|Popup|Btn|QuestionPopup)\(")
# Binders whose second argument is the object's name, not a key.
NAMED = {"Label", "Btn", "InfoPopup", "Popup", "QuestionPopup"}
# Animator controllers and other resources a binder may be handed: lower_snake_case.
RESOURCE_NAME = re.compile(r"^[a-z0-9]+(?:_[a-z0-9]+)+$")
# Rich-text tags around words that come from the store: "<link=", "><b>", "</b>".
MARKUP = re.compile(r"</?[a-z]+(?:=[#\w]*)?>?|>")
HARMLESS = re.compile(r"^[\d\s.,:;!?%+\-/()…]*$")


def store_keys(xml_path):
    root = ET.parse(xml_path).getroot()
    return {item.get("title") for item in root.iter() if item.get("title")}


def strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def check_source(name, text, keys):
    """Findings for one source file's text."""
    findings = []
    text = strip_comments(text)

    def line_of(pos):
        return text.count("\n", 0, pos) + 1

    for m in BUILDERS.finditer(text):
        if m.group(2) and not HARMLESS.match(m.group(2)):
            findings.append(f'{name}:{line_of(m.start())}: {m.group(1)} shows "{m.group(2)}": bind a key instead')
    for m in ASSIGNED.finditer(text):
        if not HARMLESS.match(MARKUP.sub("", m.group(1))):
            findings.append(f'{name}:{line_of(m.start())}: text set to "{m.group(1)}": use the text store')
    for m in BINDERS.finditer(text):
        args = split_top_level(call_arguments(text, m.end()))
        if m.group(1) in NAMED and len(args) > 1:
            del args[1]
        # Only literals that are arguments themselves (or in a braced list); nested calls are
        # matched on their own.
        literals = []
        for a in args:
            a = a.strip()
            if re.fullmatch(LITERAL, a):
                literals.append(a[1:-1])
            elif a.startswith("{"):
                literals += [x.group(1) for x in re.finditer(LITERAL + r"(?!\s*\+)", a)]
        for s in literals:
            if s in keys or HARMLESS.match(s) or RESOURCE_NAME.match(s):
                continue
            findings.append(f'{name}:{line_of(m.start())}: "{s}" is not a key of the text store')
    return findings


def split_top_level(args):
    """Arguments split at the commas outside brackets and strings."""
    out, depth, cur, in_string, i = [], 0, "", False, 0
    while i < len(args):
        c = args[i]
        cur += c
        if in_string:
            if c == "\\" and i + 1 < len(args):
                cur += args[i + 1]
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            out.append(cur[:-1])
            cur = ""
        i += 1
    out.append(cur)
    return out


def call_arguments(text, start):
    """The text of a call's arguments, from just after its "(" to the matching ")"."""
    depth = 1
    i = start
    in_string = False
    while i < len(text) and depth:
        c = text[i]
        if in_string:
            if c == "\\":
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        i += 1
    return text[start:i - 1]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parents[2]))
    args = parser.parse_args(argv)
    root = pathlib.Path(args.root)
    keys = store_keys(root / "assets" / "localisation" / "UI_Localisations.xml")
    findings = []
    files = 0
    for d in SCREEN_DIRS:
        for path in sorted((root / d).rglob("*.cpp")):
            files += 1
            findings += check_source(str(path.relative_to(root)), path.read_text(encoding="utf-8"), keys)
    for f in findings:
        print(f)
    print(f"screen texts: {files} files, {len(findings)} finding(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
