"""Renders small markers at known points through frames of the program's
camera and writes where each lands, in layout units, as found in the
render's pixels: the program's own camera code must put them in the same
places (tests/tools/artgen/RenderCameraTest.cpp).

Line format: "LEFT TOP RIGHT BOTTOM PPU  X Y Z  LAYOUT_X LAYOUT_Y" with the
frame and its pixels per layout unit, the point in the program's coordinates, and where the render shows it.
"""
import os

import bpy
import numpy as np

from dusk import camera, layer
from dusk.camera import Frame

# Frames as the art uses them: the stage, the wide background, a sprite's
# square and a tall strip (the other way of fitting the film).
FRAMES = [Frame(0, 0, 1024, 768, 0.5), Frame(-856, -32, 1880, 800, 0.25), Frame(275, 440, 475, 640, 1.5),
          Frame(700, 100, 800, 700, 0.5)]
# Spots in each frame (fractions across and down) and how deep they lie.
SPOTS = [(0.5, 0.5, 10.0), (0.15, 0.2, 6.0), (0.8, 0.3, 25.0), (0.3, 0.85, 4.0), (0.9, 0.9, 14.0)]


def run(out):
    os.makedirs(out, exist_ok=True)
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o)
    bpy.ops.mesh.primitive_uv_sphere_add(segments=32, ring_count=16)
    marker = bpy.context.active_object
    lines = []
    for f in FRAMES:
        for u, v, depth in SPOTS:
            lx, ly = f.left + u * (f.right - f.left), f.top + v * (f.bottom - f.top)
            p = camera.at_depth(lx, ly, depth)
            p = type(p)((round(p.x, 3), round(p.y, 3), round(p.z, 3)))
            marker.location = p
            # About three pixels across wherever it stands.
            r = 1.5 / f.ppu / camera.units_per_world(p)
            marker.scale = (r, r, r)
            a = layer.coverage(f)
            h, w = a.shape
            total = a.sum()
            if total <= 0:
                raise RuntimeError("marker at %s not seen" % (p,))
            ys, xs = np.mgrid[0:h, 0:w]
            cx, cy = (a * (xs + 0.5)).sum() / total, (a * (ys + 0.5)).sum() / total
            seen_x = f.left + cx / w * (f.right - f.left)
            seen_y = f.top + cy / h * (f.bottom - f.top)
            # Back to the program's axes: Blender's (x, y, z) is its (x, z, y).
            lines.append("%g %g %g %g %g  %.3f %.3f %.3f  %.3f %.3f" % (f.left, f.top, f.right, f.bottom, f.ppu, p.x, p.z,
                                                                      p.y, seen_x, seen_y))
    path = os.path.join(out, "RenderCamera.txt")
    with open(path, "w") as fh:
        fh.write("# frame (layout units, pixels per unit)  point (program's world)  where the render shows it (layout units)\n")
        fh.write("\n".join(lines) + "\n")
    print("camera check: %d points written to %s" % (len(lines), path))
