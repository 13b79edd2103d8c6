"""Scene 1, the graveyard: an old tree over a leaning headstone, a field of
graves running off into the fog, the far chapel with a lit window, the moon
high on the left."""
import math

import bpy
from mathutils import Vector

from dusk import camera, layer, look, model
from dusk.camera import Frame

FOLDER = "Scene01"

# Where the program sets things (layout units), and the wide extents.
GRAVE = (275, 440, 475, 640)
OLD_TREE_WIDE = (274, 408, 1880, 758)
BACKGROUND_WIDE = (-856, -32, 1880, 800)
CLOUD_MASK_WIDE = (-856, -32, 1880, 512)
MOON = (166, 118)


def ground_height(x, y):
    # Gentle swells, rising into low hills far off.
    far = max(0.0, y - 40) / 60
    return 0.25 * model.fbm(x / 9, y / 9, 3, 1) + far * far * 2.5 + far * 2.0 * (0.5 + model.fbm(x / 25, 3, 2, 2))


def _stone(name, base, h, w, d, arch, seed, lean=0.0, turn=0.0, mat=None):
    s = model.headstone(name, w, h, d, arch, seed)
    s.location = base
    s.rotation_euler = (lean, 0, turn)
    look.assign(s, mat)
    return s


def build():
    world = {}
    m = look.moonlit(MOON, 7.0, 30, (0.6, -1.0, 0.5))
    grass, stone, old_stone, bark, carved = m["grass"], m["stone"], m["old stone"], m["bark"], m["carved"]

    field = model.terrain("field", -90, 90, -7, 140, 0.5, ground_height)
    look.assign(field, grass)
    world["field"] = field

    # The headstone of the sprite, its foot at (372, 628), leaning back a little.
    foot = camera.on_ground(372, 628)
    foot.z = ground_height(foot.x, foot.y) - 0.05
    grave = _stone("grave", foot, 1.9, 1.2, 0.24, True, 3, lean=0.08, turn=0.06, mat=stone)
    model.carve(grave, "+", 0.55, 1.42, material=carved)
    model.carve(grave, "R.I.P.", 0.2, 0.98, material=carved)
    model.carve(grave, "EZRA  VANE", 0.1, 0.74, material=carved)
    model.carve(grave, "1791 - 1846", 0.085, 0.6, material=carved)
    world["grave"] = [grave]
    model.foot_shadow("grave foot", foot + Vector((0, -0.12, 0.06)), 1.5, 0.6)

    # The field of graves, smaller and paler with distance; the front grave's place kept clear.
    model.grave_field(11, 120, ground_height, old_stone, keep_clear=lambda lx, ly: 240 < lx < 520 and ly > 560)

    # The chapel on the far rise, its window lit.
    chapel_at = camera.at_depth(262, 300, 110)
    chapel_at.z = ground_height(chapel_at.x, chapel_at.y) - 0.3
    bpy.ops.mesh.primitive_cube_add(location=chapel_at + Vector((0, 0, 2.2)))
    nave = bpy.context.active_object
    nave.scale = (2.4, 4.0, 2.2)
    bpy.ops.mesh.primitive_cube_add(location=chapel_at + Vector((0, -3.2, 4.5)))
    tower = bpy.context.active_object
    tower.scale = (1.1, 1.1, 4.5)
    bpy.ops.mesh.primitive_cone_add(vertices=4, radius1=1.6, depth=3.0, location=chapel_at + Vector((0, -3.2, 10.5)))
    spire = bpy.context.active_object
    spire.rotation_euler = (0, 0, math.pi / 4)
    bpy.ops.mesh.primitive_cylinder_add(vertices=4, radius=3.3, depth=8.0, location=chapel_at + Vector((0, 0, 4.4)))
    roof = bpy.context.active_object
    roof.rotation_euler = (math.pi / 2, 0, math.pi / 4)
    roof.scale = (0.62, 1, 1)
    for o in (nave, tower, spire, roof):
        look.assign(o, old_stone)
        model.bevel(o, 0.08, 2)
    window = look.glow("chapel window", (1.0, 0.6, 0.22), 18.0)
    bpy.ops.mesh.primitive_plane_add(size=1, location=chapel_at + Vector((0, -4.35, 5.2)))
    pane = bpy.context.active_object
    pane.rotation_euler = (math.pi / 2, 0, 0)
    pane.scale = (0.45, 0.9, 1)
    look.assign(pane, window)
    look.warm("chapel light", chapel_at + Vector((0, -5.2, 5.0)), 400, reach=14, radius=0.3)

    # The old tree, right of the grave, its roots at the foot of its layer.
    root = camera.on_ground(840, 748)
    root.z = ground_height(root.x, root.y) - 0.15
    tree = model.sapling_tree(
        "old tree", 7, levels=4, scale=8.0, scaleV=0.0, length=(1.0, 0.5, 0.5, 0.4), lengthV=(0, 0.15, 0.2, 0.1),
        branches=(0, 16, 10, 8), curveRes=(12, 8, 4, 2), curve=(-25, -35, -20, 0), curveV=(60, 90, 100, 80),
        curveBack=(20, 0, 0, 0), baseSplits=0, segSplits=(0.35, 0.3, 0.25, 0.0), splitAngle=(30, 30, 25, 0),
        splitAngleV=(10, 10, 10, 0), ratio=0.07, ratioPower=1.5, taper=(1, 1, 1, 1), baseSize=0.45,
        downAngle=(90, 60, 50, 45), downAngleV=(0, 15, 15, 10), rotate=(137.5, 137.5, 137.5, 137.5),
        rotateV=(15, 20, 20, 20), attractUp=(0.0, -0.05, 0.0, 0.2), attractOut=(0, 0.5, 0.3, 0.1), shape="4",
        rootFlare=1.6, minRadius=0.002, closeTip=True, resU=2, bevelRes=2)
    tree.location = root
    tree.rotation_euler = (0, -0.08, 0.6)
    look.assign(tree, bark)
    world["tree"] = [tree]

    mist = look.mist_bank("ground mist", Vector((0, 40, 0.6)), (220, 100, 2.4), density=0.25)
    world["mist"] = mist
    return world


def background(world, out, scale):
    layer.render(out + "/bg.jpg", Frame(*BACKGROUND_WIDE, 2.0), scale, shadows_of=world["grave"])


def grave(world, out, scale):
    layer.render(out + "/grave.png", Frame(*GRAVE, 2.56), scale, objects=world["grave"] + [world["field"]],
                 holdouts=[world["field"]], transparent=True)


def old_tree(world, out, scale):
    layer.render(out + "/oldtree.png", Frame(*OLD_TREE_WIDE, 2.75), scale, objects=world["tree"] + [world["field"]],
                 holdouts=[world["field"]], transparent=True)


def cloud_mask(world, out, scale):
    """Open sky where clouds may drift: none in front of the land, the tree
    or the chapel, thinning out just above the skyline so they sink behind it."""
    f = Frame(*CLOUD_MASK_WIDE, 1.0)
    solid = world["tree"] + [o for o in bpy.context.scene.objects if o.type == "MESH" and o.name.startswith(
        ("field", "nave", "tower", "spire", "roof", "Cube", "Cone", "Cylinder"))]
    covered = layer.coverage(f, scale, objects=solid)
    land = layer.coverage(f, scale, objects=[world["field"]])
    layer.write_grey(out + "/clouds_bg.png", layer.open_sky(covered, land, f), f)


ASSETS = [("bg", background), ("grave", grave), ("oldtree", old_tree), ("clouds_bg", cloud_mask)]
