"""Rendering a layer: the background, a sprite alone on a transparent film,
or a coverage mask, through a Frame of the program's camera.

Each render is written with a sidecar NAME.frame holding the layout
rectangle it covers ("left top right bottom"), which the pack's generator
reads to cut the pictures it needs out of it.
"""
import os

import bpy

from . import camera, look


def settings(samples=32):
    """Empties the scene (a factory start has a cube, a lamp and a camera)
    and sets EEVEE's look for every layer: soft shadows, ambient occlusion,
    bloom round the lights, volumetric fog, and a filmic tone curve."""
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    scene = bpy.context.scene
    scene.camera = None
    scene.render.engine = "BLENDER_EEVEE"
    ee = scene.eevee
    ee.taa_render_samples = samples
    ee.use_soft_shadows = True
    ee.shadow_cube_size = "2048"
    ee.shadow_cascade_size = "4096"
    ee.use_shadow_high_bitdepth = True
    ee.use_gtao = True
    ee.gtao_distance = 0.6
    ee.use_bloom = True
    ee.bloom_threshold = 1.2
    ee.bloom_intensity = 0.08
    ee.bloom_radius = 5.0
    ee.volumetric_start = 1.0
    ee.volumetric_end = 250.0
    ee.volumetric_tile_size = "8"
    ee.volumetric_samples = 64
    ee.use_volumetric_lights = True
    ee.use_volumetric_shadows = True
    scene.view_settings.view_transform = "Filmic"
    scene.view_settings.look = "Medium High Contrast"
    scene.view_settings.exposure = -0.6
    scene.render.dither_intensity = 1.0


def _write_frame(path, frame):
    with open(os.path.splitext(path)[0] + ".frame", "w") as f:
        f.write("%g %g %g %g\n" % (frame.left, frame.top, frame.right, frame.bottom))


def _output(path, alpha):
    img = bpy.context.scene.render.image_settings
    if path.endswith(".jpg"):
        img.file_format, img.color_mode, img.quality = "JPEG", "RGB", 96
    else:
        img.file_format, img.color_mode, img.color_depth, img.compression = "PNG", "RGBA" if alpha else "RGB", "8", 90
    bpy.context.scene.render.filepath = path


def _only(objects):
    """Shows `objects` (and every light) in the render, hides the rest
    (helpers hidden for good, such as carving tools, stay hidden); returns
    what to put back."""
    keep = None
    if objects is not None:
        keep = set(objects)
        keep.update(c for o in objects for c in o.children)
    saved = []
    for obj in bpy.context.scene.objects:
        if obj.type in ("LIGHT", "CAMERA"):
            continue
        hide = keep is not None and obj not in keep
        saved.append((obj, obj.hide_render))
        obj.hide_render = obj.hide_render or hide
    return saved


def render(path, frame, scale=1.0, objects=None, shadows_of=(), holdouts=(), transparent=False):
    """Renders `frame` to `path` (.jpg or .png). objects: what shows (None:
    everything); shadows_of: objects left out of the picture but not out of
    its light (their shadows stay); holdouts: objects that cut a sprite's
    film where they stand in front of it (the ground round its foot);
    transparent: a sprite's film."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    scene = bpy.context.scene
    camera.place_camera(frame, scale)
    scene.render.film_transparent = transparent
    _output(path, transparent)
    hidden = _only(objects)
    swapped = [(o, look.shadow_only(o)) for o in shadows_of]
    for o in holdouts:
        o.is_holdout = True
    try:
        bpy.ops.render.render(write_still=True)
    finally:
        for o in holdouts:
            o.is_holdout = False
        for o, mats in swapped:
            look.restore(o, mats)
        for o, h in hidden:
            o.hide_render = h
    _write_frame(path, frame)


def coverage(frame, scale=1.0, objects=None):
    """How much of each pixel `objects` cover (None: everything), as rows of
    floats, top row first: a quick flat render, no light."""
    import numpy as np

    scene = bpy.context.scene
    engine = scene.render.engine
    camera.place_camera(frame, scale)
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "FLAT"
    scene.render.film_transparent = True
    hidden = _only(objects)
    path = os.path.join(bpy.app.tempdir, "coverage.png")
    _output(path, True)
    try:
        bpy.ops.render.render(write_still=True)
    finally:
        for o, h in hidden:
            o.hide_render = h
        scene.render.engine = engine
    img = bpy.data.images.load(path)
    w, h = img.size
    px = np.array(img.pixels[:], dtype=np.float32).reshape(h, w, 4)
    bpy.data.images.remove(img)
    return px[::-1, :, 3].copy()


def open_sky(covered, land, frame):
    """Where clouds may drift: nothing covers the sky, thinning out just
    above the land's skyline (per column) so they sink behind the hills.
    covered, land: coverage of everything and of the land alone."""
    import numpy as np

    h, w = covered.shape
    rows = np.arange(h)[:, None] / h * (frame.bottom - frame.top) + frame.top
    top = np.where(land.max(axis=0) > 0.5, np.argmax(land > 0.5, axis=0), h)
    skyline = top / h * (frame.bottom - frame.top) + frame.top
    fade = np.clip((skyline[None, :] - 4 - rows) / 66, 0, 1)
    return (1 - covered) * fade * fade * (3 - 2 * fade)


def write_rgba(path, rgba, frame):
    """Writes a float array (rows top first, RGBA 0..1, colours as displayed)
    as a PNG."""
    import numpy as np

    h, w, _ = rgba.shape
    img = bpy.data.images.new("rgba", w, h, alpha=True)
    img.colorspace_settings.name = "Non-Color"
    img.pixels[:] = np.clip(rgba[::-1], 0, 1).ravel()
    img.filepath_raw = path
    img.file_format = "PNG"
    img.save()
    bpy.data.images.remove(img)
    _write_frame(path, frame)


def write_grey(path, values, frame):
    """Writes a float array (rows top first, 0..1) as a grey PNG."""
    import numpy as np

    h, w = values.shape
    img = bpy.data.images.new("grey", w, h, alpha=False)
    # Before the pixels: changing it afterwards makes a new image anew (black).
    img.colorspace_settings.name = "Non-Color"
    v = np.clip(values[::-1], 0, 1)
    rgba = np.stack([v, v, v, np.ones_like(v)], axis=-1)
    img.pixels[:] = rgba.ravel()
    img.filepath_raw = path
    img.file_format = "PNG"
    img.save()
    bpy.data.images.remove(img)
    _write_frame(path, frame)
