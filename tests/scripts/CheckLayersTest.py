#!/usr/bin/env python3
"""scripts/check-layers on a copy of the tree: it passes on the tree as it is
and fails, naming the fault, on each kind of fault made in the copy.

Usage: CheckLayersTest.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

CASES = [
    # (what is wrong, file, text replaced, its replacement, what the report must say)
    ("a stray include across modules", "src/platform/raster/Renderer.cpp", None,
     '#include "platform/win32/Registry.h"\n',
     "src/platform/raster/Renderer.cpp (in dm_raster) includes platform/win32/Registry.h of dm_win32"),
    ("a header of the shared leaf reaching up", "src/platform/win32/types.h", None,
     '#include "platform/win32/Registry.h"\n', "(in dm_wintypes) includes platform/win32/Registry.h of dm_win32"),
    ("a module reaching up a layer", "src/effects/CRain.h", None, '#include "scenes/CSaverApp.h"\n',
     "src/effects/CRain.h (in dm_effects) includes scenes/CSaverApp.h of dm_scenes"),
    ("a declared link nothing uses", "cmake/Layout.cmake", "DEPS ZLIB::ZLIB)", "DEPS ZLIB::ZLIB dm_raster)",
     "dm_dxfile links dm_raster, but includes nothing of it"),
    ("a cycle", "cmake/Layout.cmake", "dm_module(dm_raster   src/platform/raster)",
     "dm_module(dm_raster   src/platform/raster DEPS dm_win32)", "in a cycle"),
]


def run(tree):
    return subprocess.run([os.path.join(tree, "scripts", "check-layers"), os.path.join(tree, "build")],
                          capture_output=True, text=True)


def main():
    source = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "tree")
        os.mkdir(tree)
        shutil.copy(os.path.join(source, "CMakeLists.txt"), tree)
        for folder in ("cmake", "src", "tools", "data", "scripts"):
            shutil.copytree(os.path.join(source, folder), os.path.join(tree, folder))
        subprocess.run(["cmake", "-S", tree, "-B", os.path.join(tree, "build"), "-G", "Ninja",
                        "-DDUSKMOOR_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        clean = run(tree)
        if clean.returncode != 0:
            failures.append(f"the tree as it is fails:\n{clean.stderr}")
        for what, name, old, new, expected in CASES:
            path = os.path.join(tree, name)
            with open(path) as f:
                original = f.read()
            if old is None:
                changed = new + original
            else:
                if old not in original:
                    failures.append(f"{what}: {name} no longer holds {old!r}")
                    continue
                changed = original.replace(old, new, 1)
            with open(path, "w") as f:
                f.write(changed)
            result = run(tree)
            with open(path, "w") as f:
                f.write(original)
            if result.returncode == 0 or expected not in result.stderr:
                failures.append(f"{what}: exit {result.returncode}, wanted a report with {expected!r}, got:\n"
                                f"{result.stdout}{result.stderr}")
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
