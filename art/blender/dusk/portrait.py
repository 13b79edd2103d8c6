"""Portraits: a figure rendered alone, face on, through a camera of its own
rather than the program's (the exit creatures fill a square in the middle
of the screen whatever the scene behind).

Each figure lives in a collection of its own, with its own lights; a render
shows only that collection.
"""
import math
import os

import bpy
from mathutils import Vector

# The square the creatures grow to, in layout units: 768 across, centred on
# the 1024 x 768 stage.
SQUARE = (128, 0, 896, 768)


def collection(name):
    c = bpy.data.collections.new(name)
    bpy.context.scene.collection.children.link(c)
    return c


def put(obj, coll):
    """Moves obj (and its children) into coll."""
    for o in [obj] + list(obj.children_recursive):
        for c in list(o.users_collection):
            c.objects.unlink(o)
        coll.objects.link(o)
    return obj


def light(coll, name, kind, location, energy, colour, size=0.5, target=(0, 0, 0)):
    """A lamp aimed at target: the key, the fill, a rim from behind."""
    lamp = bpy.data.lights.new(name, kind)
    lamp.energy = energy
    lamp.color = colour
    if kind == "AREA":
        lamp.size = size
    else:
        lamp.shadow_soft_size = size
    obj = bpy.data.objects.new(name, lamp)
    obj.location = location
    d = Vector(target) - Vector(location)
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = d.to_track_quat("-Z", "Y")
    coll.objects.link(obj)
    return obj


def render(path, coll, scale=1.0, size=1024, distance=7.0, lens=80.0, centre=(0, 0, 0)):
    """Renders coll alone, looking along +Y at centre from `distance`, onto a
    transparent square film, with a frame file naming the square."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    scene = bpy.context.scene
    cam = scene.camera
    if cam is None:
        cam = bpy.data.objects.new("portrait", bpy.data.cameras.new("portrait"))
        scene.collection.objects.link(cam)
        scene.camera = cam
    cam.location = Vector(centre) + Vector((0, -distance, 0))
    cam.rotation_mode = "XYZ"
    cam.rotation_euler = (math.pi / 2, 0, 0)
    cam.data.type = "PERSP"
    cam.data.sensor_fit = "HORIZONTAL"
    cam.data.sensor_width = 36.0
    cam.data.lens = lens
    cam.data.shift_x = cam.data.shift_y = 0
    cam.data.clip_start, cam.data.clip_end = 0.1, 100
    r = scene.render
    r.resolution_x = r.resolution_y = max(1, round(size * scale))
    r.resolution_percentage = 100
    r.pixel_aspect_x = r.pixel_aspect_y = 1
    r.film_transparent = True
    # Noise-free 8-bit output: the pack adds its own grain, and a dithered
    # render compresses far worse.
    r.dither_intensity = 0.0
    img = r.image_settings
    img.file_format, img.color_mode, img.color_depth, img.compression = "PNG", "RGBA", "8", 100
    r.filepath = path
    hidden = []
    for c in scene.collection.children:
        hidden.append((c, c.hide_render))
        c.hide_render = c is not coll
    try:
        bpy.ops.render.render(write_still=True)
    finally:
        for c, h in hidden:
            c.hide_render = h
    with open(os.path.splitext(path)[0] + ".frame", "w") as f:
        f.write("%g %g %g %g\n" % SQUARE)


def half_width(distance=7.0, lens=80.0):
    """Half the square's side in world units at the figure's depth."""
    return distance * 18.0 / lens
