"""Renders a scene's assets:

  blender -b --factory-startup --python art/blender/render.py -- \
      [--out DIR] [--scale S] [--samples N] SCENE [ASSET ...]

SCENE is a module of scenes/ (graveyard, ...) or "camera" (the camera check,
written to --out as one text file). Without ASSETs, every asset of the scene
is rendered, each into DIR/<the scene's pack folder>/<asset>.<ext> beside its
.frame. --scale renders smaller (a quick look, or the check in the tests).
"""
import argparse
import importlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dusk import layer  # noqa: E402


def main(argv):
    p = argparse.ArgumentParser(prog="render.py")
    p.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "renders"))
    p.add_argument("--scale", type=float, default=1.0)
    p.add_argument("--samples", type=int, default=16)
    p.add_argument("scene")
    p.add_argument("assets", nargs="*")
    args = p.parse_args(argv)
    if args.scene == "camera":
        from checks import camera_check

        camera_check.run(args.out)
        return 0
    try:
        scene = importlib.import_module("scenes." + args.scene)
    except ModuleNotFoundError:
        print("render.py: no scene %r" % args.scene, file=sys.stderr)
        return 2
    table = dict(scene.ASSETS)
    unknown = [a for a in args.assets if a not in table]
    if unknown:
        print("render.py: %s has no asset %s (it has: %s)" % (args.scene, ", ".join(unknown), ", ".join(table)),
              file=sys.stderr)
        return 2
    layer.settings(args.samples)
    t0 = time.time()
    world = scene.build()
    print("render.py: %s built in %.1f s" % (args.scene, time.time() - t0))
    out = os.path.join(os.path.abspath(args.out), scene.FOLDER)
    for name in args.assets or list(table):
        t = time.time()
        table[name](world, out, args.scale)
        print("render.py: %s/%s in %.1f s" % (args.scene, name, time.time() - t))
    return 0


if __name__ == "__main__":
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    code = main(argv)
    sys.stdout.flush()
    os._exit(code)
