#!/usr/bin/env python3
"""Checks that our libraries keep to their layers and that their graph has no cycle.

Reads every ss_library(NAME SOURCES ... [HEADERS ...] DEPS ...) call of the product folders
(all but tests/, bench/, fuzz/ and build*/), gives each file a library and a layer
(tools/layers/layers.txt) and reads its #include "..." lines. A finding is printed as
path:line: message, and any finding makes the exit status 1:
  - a file includes a header of a higher layer, or an engine/ file one outside engine/;
  - the library graph (DEPS between our libraries plus include edges) has a cycle;
  - a library includes a header of a library it does not depend on, directly or not;
  - an included header does not exist, a header belongs to no library, a folder no layer.

--markdown prints the docs section (layer diagram and library table), --update-docs FILE
writes it between the layers:begin/end markers of FILE, --check-docs FILE fails when FILE's
section is stale. The check runs with every option, so a stale section and a broken graph
both fail.
"""
import argparse
import os
import re
import sys
from collections import defaultdict, deque

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP_TOP = {"tests", "bench", "fuzz"}
CODE = (".h", ".hpp", ".cpp", ".cc")
HEADER = (".h", ".hpp")
BEGIN, END = "<!-- layers:begin -->", "<!-- layers:end -->"
CALL = re.compile(r"(?<![\w(])ss_library\s*\(([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Library:
    def __init__(self, name, folder, where):
        self.name, self.folder, self.where = name, folder, where
        self.files, self.headers, self.deps = [], [], []  # deps: (name, "path:line")
        self.layer = None


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def load_layers(path):
    """Returns {prefix: (number, name)} from lines "<number> <name>: <prefix>..."."""
    prefixes = {}
    for n, line in enumerate(read(path).split("\n"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        m = re.match(r"(\d+)\s+([^:]+):(.*)$", line)
        if not m:
            sys.exit(f"{path}:{n}: expected '<number> <name>: <prefix>...'")
        for prefix in (p.rstrip("/") + "/" for p in m.group(3).split()):
            if prefix in prefixes:
                sys.exit(f"{path}:{n}: {prefix} is in two layers")
            prefixes[prefix] = (int(m.group(1)), m.group(2).strip())
    return prefixes


def layer_of(path, prefixes):
    best = max((p for p in prefixes if path.startswith(p)), key=len, default=None)
    return prefixes[best] if best else None


def product_files(root):
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and
                         (rel or (d not in SKIP_TOP and not d.startswith("build"))))
        for f in sorted(files):
            yield rel + f


def strip_comments(text):
    """Drops CMake # comments outside quotes; keeps the line breaks."""
    out = []
    for line in text.split("\n"):
        quoted = False
        for i, c in enumerate(line):
            if c == '"':
                quoted = not quoted
            elif c == "#" and not quoted:
                line = line[:i]
                break
        out.append(line)
    return "\n".join(out)


def read_libraries(root, files):
    libs = {}
    for cm in (f for f in files if os.path.basename(f) == "CMakeLists.txt"):
        folder = os.path.dirname(cm)
        text = strip_comments(read(os.path.join(root, cm)))
        for m in CALL.finditer(text):
            tokens = [(t.group(), text.count("\n", 0, m.start(1) + t.start()) + 1)
                      for t in re.finditer(r"\S+", m.group(1))]
            lib = Library(tokens[0][0], folder, f"{cm}:{tokens[0][1]}")
            section = None
            for tok, line in tokens[1:]:
                if tok in ("SOURCES", "HEADERS", "DEPS"):
                    section = tok
                elif section == "DEPS":
                    lib.deps.append((tok, f"{cm}:{line}"))
                elif section:
                    path = os.path.normpath(os.path.join(folder, tok)).replace(os.sep, "/")
                    (lib.files if section == "SOURCES" else lib.headers).append(path)
            libs[lib.name] = lib
    return libs


def assign_owners(root, files, libs, findings):
    """Maps each file to its library: sources, their headers, HEADERS, then the folder's one library."""
    owner = {}

    def claim(path, lib):
        if owner.get(path, lib) is not lib:
            findings.append(f"{lib.where}: {path} is claimed by {owner[path].name} too")
        owner.setdefault(path, lib)

    for lib in libs.values():
        for src in lib.files:
            claim(src, lib)
            header = os.path.splitext(src)[0] + ".h"
            if os.path.exists(os.path.join(root, header)):
                claim(header, lib)
        for h in lib.headers:
            claim(h, lib)
    by_folder = defaultdict(list)
    for lib in libs.values():
        by_folder[lib.folder].append(lib)
    for f in files:
        if not f.endswith(HEADER) or f in owner:
            continue
        folder = os.path.dirname(f)
        while folder and folder not in by_folder:
            folder = os.path.dirname(folder)
        if len(by_folder.get(folder, [])) == 1:
            owner[f] = by_folder[folder][0]
        else:
            findings.append(f"{f}:1: header belongs to no library; list it in HEADERS of one "
                            f"ss_library in {folder or '.'}/CMakeLists.txt")
    return owner


def closure(libs, start):
    seen, todo = set(), [start]
    while todo:
        for dep, _ in libs[todo.pop()].deps:
            if dep in libs and dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def sccs(nodes, edges):
    """Tarjan's strongly connected components; edges: {node: set(successors)}."""
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = set()
            while True:
                w = stack.pop()
                on.discard(w)
                comp.add(w)
                if w == v:
                    break
            out.append(comp)

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def shortest_path(start, goal, comp, edges):
    """Shortest path start..goal inside comp (breadth first, names in order)."""
    prev, todo = {start: None}, deque([start])
    while todo:
        v = todo.popleft()
        if v == goal:
            path = [v]
            while prev[path[-1]] is not None:
                path.append(prev[path[-1]])
            return path[::-1]
        for w in sorted(edges[v] & comp):
            if w not in prev:
                prev[w] = v
                todo.append(w)
    return None


def check(root, prefixes):
    findings = []
    files = list(product_files(root))
    libs = read_libraries(root, files)
    owner = assign_owners(root, files, libs, findings)

    unassigned = {}
    for lib in libs.values():
        lib.layer = layer_of(lib.folder + "/", prefixes)
        if not lib.layer:
            unassigned.setdefault(lib.folder, lib.where)
        for dep, where in lib.deps:
            if dep.startswith("ss_") and dep not in libs:
                findings.append(f"{where}: {lib.name} lists {dep}, which is no library of ours")
    for lib in libs.values():
        for dep, where in lib.deps:
            up = libs[dep].layer if dep in libs else None
            if lib.layer and up and up[0] < lib.layer[0]:
                findings.append(f"{where}: {lib.name} of layer {lib.layer[0]} {lib.layer[1]} "
                                f"depends on {dep} of layer {up[0]} {up[1]}")
    for f in files:
        if f.endswith(CODE) and not layer_of(f, prefixes):
            unassigned.setdefault(os.path.dirname(f), f + ":1")
    findings += [f"{where}: folder {folder}/ has no layer in tools/layers/layers.txt"
                 for folder, where in sorted(unassigned.items())]

    evidence = {}  # (from, to) -> first "path:line" that makes the edge
    for lib in libs.values():
        for dep, where in lib.deps:
            if dep in libs and dep != lib.name:
                evidence.setdefault((lib.name, dep), where + " (DEPS)")
    reach = {name: closure(libs, name) for name in libs}
    for f in (f for f in files if f.endswith(CODE)):
        for n, line in enumerate(read(os.path.join(root, f)).split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            where, inc = f"{f}:{n}", m.group(1)
            if os.path.exists(os.path.join(root, inc)):
                target = os.path.normpath(inc).replace(os.sep, "/")
            elif os.path.exists(os.path.join(root, os.path.dirname(f), inc)):
                target = os.path.normpath(os.path.join(os.path.dirname(f), inc)).replace(os.sep, "/")
            else:
                findings.append(f"{where}: includes {inc}, which does not exist")
                continue
            mine, theirs = layer_of(f, prefixes), layer_of(target, prefixes)
            a, b = owner.get(f), owner.get(target)
            if a and b and a is not b:
                evidence.setdefault((a.name, b.name), where)
            # One finding per line: an include that goes up needs moving, not a new DEPS entry.
            if f.startswith("engine/") and not target.startswith("engine/"):
                findings.append(f"{where}: engine file includes {target}, outside engine/")
            elif mine and theirs and theirs[0] < mine[0]:
                findings.append(f"{where}: includes {target} of layer {theirs[0]} {theirs[1]} "
                                f"from layer {mine[0]} {mine[1]}")
            elif a and b and a is not b and b.name not in reach[a.name]:
                findings.append(f"{where}: {a.name} includes {target} of {b.name}, which is not "
                                f"in its DEPS ({a.where.split(':')[0]}), directly or through others")

    edges = defaultdict(set)
    for a, b in evidence:
        edges[a].add(b)
    covered = set()  # edges shown in a cycle already: each edge on a cycle is shown once
    for comp in sccs(libs, edges):
        for a, b in sorted((a, b) for a in comp for b in edges[a] & comp if len(comp) > 1):
            if (a, b) in covered:
                continue
            cycle = [a] + shortest_path(b, a, comp, edges)
            i = cycle.index(min(cycle[:-1]))
            ring = cycle[i:-1] + cycle[:i + 1]
            covered |= set(zip(ring, ring[1:]))
            steps = "; ".join(f"{x} -> {y} at {evidence[(x, y)]}" for x, y in zip(ring, ring[1:]))
            findings.append(f"{evidence[(ring[0], ring[1])].split(' ')[0]}: cycle "
                            f"{' -> '.join(ring)} [{steps}]")
    return libs, evidence, findings


def reduced_deps(libs):
    """DEPS edges between our libraries less those implied by a longer path (per component)."""
    edges = {n: {d for d, _ in lib.deps if d in libs and d != n} for n, lib in libs.items()}
    comp_of = {}
    for i, comp in enumerate(sccs(libs, edges)):
        for n in comp:
            comp_of[n] = i
    succ = defaultdict(set)
    for a in edges:
        succ[comp_of[a]] |= {comp_of[b] for b in edges[a]} - {comp_of[a]}
    reach = {}

    def reachable(c):
        if c not in reach:
            reach[c] = set()
            for d in succ[c]:
                reach[c] |= {d} | reachable(d)
        return reach[c]

    keep = []
    for a in sorted(edges):
        for b in sorted(edges[a]):
            ca, cb = comp_of[a], comp_of[b]
            if ca == cb or not any(cb in reachable(u) for u in succ[ca] - {cb}):
                keep.append((a, b))
    return keep


def markdown(libs, prefixes):
    order = sorted(libs.values(), key=lambda l: (l.layer or (99, "?"), l.folder, l.name))
    layers = sorted(set(prefixes.values()))
    out = ["<!-- Written by tools/layers/check_layers.py --update-docs; edit layers.txt or the "
           "CMakeLists.txt files, not this section. -->", "", "```mermaid", "flowchart TB"]
    for num, name in layers:
        members = [l.name for l in order if l.layer == (num, name)]
        if members:
            out.append(f'  subgraph layer{num}["{num} {name}"]')
            out += [f"    {m}" for m in members]
            out.append("  end")
    out += [f"  {a} --> {b}" for a, b in reduced_deps(libs)]
    out += ["```", "", "| Library | Layer | Folder | Direct dependencies |", "|---|---|---|---|"]
    for l in order:
        deps = sorted({d for d, _ in l.deps if d in libs}, key=lambda d: (libs[d].layer or (99, "?"), d))
        ours = ", ".join(f"`{d}`" for d in deps) or "—"
        layer = f"{l.layer[0]} {l.layer[1]}" if l.layer else "?"
        out.append(f"| `{l.name}` | {layer} | `{l.folder}/` | {ours} |")
    return "\n".join(out) + "\n"


def with_section(text, section, path):
    if text.count(BEGIN) != 1 or text.count(END) != 1 or text.index(BEGIN) > text.index(END):
        sys.exit(f"{path}: needs one {BEGIN} line and one {END} line after it")
    head, rest = text.split(BEGIN)
    return head + BEGIN + "\n" + section + END + rest.split(END, 1)[1]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument("--graph", action="store_true", help="print the library graph")
    ap.add_argument("--markdown", action="store_true", help="print the docs section")
    ap.add_argument("--update-docs", metavar="FILE")
    ap.add_argument("--check-docs", metavar="FILE")
    args = ap.parse_args()

    prefixes = load_layers(os.path.join(HERE, "layers.txt"))
    libs, evidence, findings = check(args.root, prefixes)
    section = markdown(libs, prefixes)
    if args.graph:
        for l in sorted(libs.values(), key=lambda l: (l.layer or (99, "?"), l.name)):
            layer = f"{l.layer[0]} {l.layer[1]}" if l.layer else "no layer"
            print(f"{l.name} ({layer}, {l.folder}/)")
            for (a, b), where in sorted(evidence.items()):
                if a == l.name:
                    print(f"  -> {b}  {where}")
    if args.markdown:
        print(section, end="")
    if args.update_docs:
        text = read(args.update_docs)
        new = with_section(text, section, args.update_docs)
        if new != text:
            with open(args.update_docs, "w", encoding="utf-8") as f:
                f.write(new)
    if args.check_docs:
        text = read(args.check_docs)
        if with_section(text, section, args.check_docs) != text:
            findings.append(f"{args.check_docs}:{text[:text.index(BEGIN)].count(chr(10)) + 1}: "
                            f"layer section is stale; run tools/layers/check_layers.py "
                            f"--update-docs {args.check_docs}")
    for f in findings:
        print(f, file=sys.stderr)
    if findings:
        print(f"layer check: {len(findings)} finding(s)", file=sys.stderr)
        return 1
    if not args.markdown:
        print(f"layer check: {len(libs)} libraries, no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
