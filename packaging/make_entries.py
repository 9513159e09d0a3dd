#!/usr/bin/env python3
"""Writes the desktop entry, the AppStream metainfo and the Debian changelog.

Names, summaries and descriptions come from the app's text store (all its languages), the
release notes from CHANGELOG.md, the screenshots from the README's window pictures.
"""
import argparse
import datetime
import email.utils
import gzip
import io
import re
import sys
import textwrap
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

# Text-store language element -> locale code in desktop entries and AppStream.
LANGUAGES = [("English", None), ("Arabic", "ar"), ("French", "fr"), ("German", "de"),
             ("Dutch", "nl"), ("Italian", "it"), ("Spanish", "es")]
KEYS = ["App_Name", "App_GenericName", "App_Comment", "App_Description"]
MAX_SCREENSHOTS = 6


def read_texts(path):
    root = ET.parse(path).getroot()
    texts = {}
    for item in root.iter("Item"):
        key = item.get("title")
        if key not in KEYS:
            continue
        per = {}
        for lang, _ in LANGUAGES:
            el = item.find(lang)
            if el is None or not (el.text or "").strip():
                sys.exit(f"text store: {key} has no {lang} text")
            per[lang] = el.text.strip()
        texts[key] = per
    missing = [k for k in KEYS if k not in texts]
    if missing:
        sys.exit("text store: missing " + ", ".join(missing))
    return texts


def read_changelog(path):
    """[(version, date, [notes])], newest first."""
    releases = []
    heading = re.compile(r"^## +([0-9][0-9A-Za-z.+~-]*) +- +(\d{4}-\d{2}-\d{2}) *$")
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = heading.match(line)
            if m:
                releases.append((m.group(1), m.group(2), []))
            elif releases and line.startswith("- "):
                releases[-1][2].append(line[2:].strip())
            elif releases and line.startswith("  ") and releases[-1][2]:
                releases[-1][2][-1] += " " + line.strip()
    if not releases or not all(r[2] for r in releases):
        sys.exit("CHANGELOG.md: every release needs a '## VERSION - YYYY-MM-DD' heading and notes")
    return releases


def read_screenshots(path):
    shots = []
    pic = re.compile(r"!\[([^\]]+)\]\((docs/screens/window-[^)]+\.png)\)")
    with open(path, encoding="utf-8") as f:
        for line in f:
            for caption, rel in pic.findall(line):
                if rel not in [s[1] for s in shots]:
                    shots.append((caption, rel))
    if not shots:
        sys.exit("README.md: no window screenshots found")
    return shots[:MAX_SCREENSHOTS]


def desktop_entry(texts, app_id, binary):
    out = ["[Desktop Entry]", "Type=Application"]
    for key, field in (("App_Name", "Name"), ("App_GenericName", "GenericName"), ("App_Comment", "Comment")):
        for lang, code in LANGUAGES:
            out.append(f"{field}{'' if code is None else '[' + code + ']'}={texts[key][lang]}")
    out += [f"Exec={binary}", f"TryExec={binary}", f"Icon={app_id}", "Terminal=false",
            "Categories=Education;Graphics;", "Keywords=story;animation;children;drawing;video;",
            "StartupNotify=true", f"StartupWMClass={binary}"]
    return "\n".join(out) + "\n"


def localised(tag, texts, key, indent):
    lines = []
    for lang, code in LANGUAGES:
        attr = "" if code is None else f' xml:lang="{code}"'
        lines.append(f"{indent}<{tag}{attr}>{escape(texts[key][lang])}</{tag}>")
    return lines


def metainfo(texts, app_id, binary, homepage, developer, releases, shots):
    o = ['<?xml version="1.0" encoding="UTF-8"?>', '<component type="desktop-application">',
         f"  <id>{app_id}</id>", "  <metadata_license>CC0-1.0</metadata_license>"]
    o += localised("name", texts, "App_Name", "  ")
    o += localised("summary", texts, "App_Comment", "  ")
    o += ["  <description>"] + localised("p", texts, "App_Description", "    ") + ["  </description>"]
    o += [f'  <launchable type="desktop-id">{app_id}.desktop</launchable>',
          f'  <url type="homepage">{escape(homepage)}</url>',
          f"  <developer_name>{escape(developer)}</developer_name>",
          '  <content_rating type="oars-1.1"/>',
          "  <supports>", "    <control>pointing</control>", "    <control>keyboard</control>",
          "    <control>touch</control>", "  </supports>",
          "  <provides>", f"    <binary>{binary}</binary>", "  </provides>", "  <screenshots>"]
    for i, (caption, rel) in enumerate(shots):
        kind = ' type="default"' if i == 0 else ""
        o += [f"    <screenshot{kind}>", f"      <caption>{escape(caption)}</caption>",
              f"      <image>{escape(homepage.rstrip('/') + '/' + rel)}</image>", "    </screenshot>"]
    o += ["  </screenshots>", "  <releases>"]
    for version, date, notes in releases:
        o += [f'    <release version="{version}" date="{date}">', "      <description>", "        <ul>"]
        o += [f"          <li>{escape(n)}</li>" for n in notes]
        o += ["        </ul>", "      </description>", "    </release>"]
    o += ["  </releases>", "</component>"]
    return "\n".join(o) + "\n"


def debian_changelog(package, maintainer, releases):
    out = []
    for version, date, notes in releases:
        when = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        out.append(f"{package} ({version}) unstable; urgency=medium\n")
        for n in notes:
            out += textwrap.wrap(n, width=78, initial_indent="  * ", subsequent_indent="    ")
        out.append(f"\n -- {maintainer}  {email.utils.format_datetime(when)}\n")
    return "\n".join(out)


def write_gzip(path, text):
    # No name and a fixed time in the header: the same input always gives the same bytes.
    buf = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=buf, compresslevel=9, mtime=0) as g:
        g.write(text.encode("utf-8"))
    with open(path, "wb") as f:
        f.write(buf.getvalue())


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--texts", required=True)
    p.add_argument("--changelog", required=True)
    p.add_argument("--readme", required=True)
    p.add_argument("--app-id", required=True)
    p.add_argument("--binary", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--homepage", required=True)
    p.add_argument("--maintainer", required=True)
    p.add_argument("--desktop-out", required=True)
    p.add_argument("--metainfo-out", required=True)
    p.add_argument("--debian-changelog-out", required=True)
    a = p.parse_args()

    texts = read_texts(a.texts)
    releases = read_changelog(a.changelog)
    if releases[0][0] != a.version:
        sys.exit(f"CHANGELOG.md: the newest release is {releases[0][0]}, the project is {a.version}")
    shots = read_screenshots(a.readme)
    developer = a.maintainer.split("<")[0].strip()
    with open(a.desktop_out, "w", encoding="utf-8") as f:
        f.write(desktop_entry(texts, a.app_id, a.binary))
    with open(a.metainfo_out, "w", encoding="utf-8") as f:
        f.write(metainfo(texts, a.app_id, a.binary, a.homepage, developer, releases, shots))
    write_gzip(a.debian_changelog_out, debian_changelog(a.binary, a.maintainer, releases))


if __name__ == "__main__":
    main()
