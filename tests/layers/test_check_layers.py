"""Runs tools/layers/check_layers.py on the fixture trees: good/ and good/ with one bad overlay."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
SCRIPT = os.path.join(HERE, "..", "..", "tools", "layers", "check_layers.py")

# overlay folder -> lines (or parts of lines) that must be among the findings
BAD = {
    "upward": ["scene/Shake.cpp:2: includes menu_ui/Home.h of layer 2 screens from layer 3 app services"],
    "cycle": ["recording/CMakeLists.txt:1: cycle ss_recording -> ss_scene -> ss_recording"],
    "include_cycle": ["recording/CMakeLists.txt:1: cycle ss_recording -> ss_scene -> ss_recording "
                      "[ss_recording -> ss_scene at recording/CMakeLists.txt:1 (DEPS); "
                      "ss_scene -> ss_recording at scene/SceneHandler.cpp:3]",
                      "scene/SceneHandler.cpp:3: ss_scene includes recording/Recorder.h of ss_recording, "
                      "which is not in its DEPS (scene/CMakeLists.txt)"],
    "engine_up": ["engine/core/Object.cpp:2: engine file includes app/App.h, outside engine/"],
    "undeclared": ["menu_ui/Home.cpp:4: ss_menus includes scene/Shake.h of ss_scene_fx, which is not in its DEPS"],
    "missing": ["app/App.cpp:4: includes scene/Gone.h, which does not exist"],
    "unowned": ["scene/Orphan.h:1: header belongs to no library"],
    "unassigned": ["misc/CMakeLists.txt:1: folder misc/ has no layer"],
    "updeps": ["diagnostics/CMakeLists.txt:1: ss_diagnostics of layer 4 small app-wide libraries "
               "depends on ss_scene of layer 3 app services"],
}


def run(root, *args):
    p = subprocess.run([sys.executable, SCRIPT, "--root", root, *args],
                       capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


class CheckLayersTest(unittest.TestCase):
    def tree(self, overlay=None):
        root = os.path.join(tempfile.mkdtemp(), "tree")
        self.addCleanup(shutil.rmtree, os.path.dirname(root))
        shutil.copytree(os.path.join(FIXTURES, "good"), root)
        if overlay:
            shutil.copytree(os.path.join(FIXTURES, overlay), root, dirs_exist_ok=True)
        return root

    def test_good_tree_passes_and_its_docs_are_current(self):
        root = self.tree()
        rc, out, err = run(root, "--check-docs", os.path.join(root, "docs", "architecture.md"))
        self.assertEqual((rc, err), (0, ""))
        self.assertIn("7 libraries, no findings", out)

    def test_bad_trees_fail_with_one_located_line_per_finding(self):
        self.assertEqual(set(BAD), set(os.listdir(FIXTURES)) - {"good"})
        for overlay, expected in BAD.items():
            with self.subTest(overlay):
                rc, _, err = run(self.tree(overlay))
                self.assertEqual(rc, 1)
                lines = err.splitlines()
                self.assertRegex(lines[-1], r"^layer check: \d+ finding")
                for line in lines[:-1]:
                    self.assertRegex(line, r"^[\w./-]+:\d+: ")
                for want in expected:
                    self.assertTrue(any(want in line for line in lines), f"{want!r} not in:\n{err}")

    def test_diagram_keeps_only_edges_no_longer_path_implies(self):
        rc, out, _ = run(self.tree(), "--markdown")
        self.assertEqual(rc, 0)
        edges = set(re.findall(r"^  (\w+) --> (\w+)$", out, re.M))
        self.assertIn(("ss_scene", "ss_diagnostics"), edges)
        self.assertNotIn(("ss_scene", "ss_engine_core"), edges)  # via ss_diagnostics
        self.assertIn('subgraph layer3["3 app services"]', out)
        self.assertIn("| `ss_scene` | 3 app services | `scene/` | `ss_diagnostics`, `ss_engine_core` |", out)

    def test_stale_docs_fail_until_updated(self):
        root = self.tree("cycle")  # one more DEPS edge than the docs show
        docs = os.path.join(root, "docs", "architecture.md")
        rc, _, err = run(root, "--check-docs", docs)
        self.assertIn("docs/architecture.md:5: layer section is stale", err)
        run(root, "--update-docs", docs)
        rc, _, err = run(root, "--check-docs", docs)
        self.assertNotIn("stale", err)
        with open(docs, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("  ss_scene --> ss_recording\n", text)
        self.assertTrue(text.startswith("# Architecture\n\n## Layers\n\n<!-- layers:begin -->\n"))
        self.assertTrue(text.endswith("<!-- layers:end -->\n\nMore text.\n"))


if __name__ == "__main__":
    unittest.main()
