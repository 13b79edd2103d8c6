"""Scene 2, the churchyard: the chapel on the left with its great window and
the tower's small one, a row of graves across the field, the crypt on the
right lit by its own lantern and the moon, a chest tomb in the right corner
with a carved pumpkin on it, old graves in the left corner."""
import math

import bpy
from mathutils import Vector

from dusk import camera, layer, look, model
from dusk.camera import Frame

FOLDER = "Scene03"

BACKGROUND_WIDE = (-856, -32, 1880, 800)
CLOUD_MASK_WIDE = (-856, -32, 1880, 512)
CRYPT_WIDE = (694, 200, 1880, 712)
CHEST_TOMB_WIDE = (768, 512, 1880, 800)
CORNER_GRAVES_WIDE = (-856, 468, 512, 800)
GRAVE_ROW = (43, 340, 563, 610)
SMALL_WINDOW = (366, 170, 430, 234)
BIG_WINDOW = (135, 228, 335, 398)
PUMPKIN = (832, 475, 1002, 615)
MOON = (585, 100)


def ground_height(x, y):
    far = max(0.0, y - 45) / 60
    return 0.2 * model.fbm(x / 8, y / 8, 3, 4) + far * far * 3.0 + far * 2.0 * (0.5 + model.fbm(x / 25, 5, 2, 5))


def _on_ground(lx, ly, sink=0.05):
    p = camera.on_ground(lx, ly)
    p.z = ground_height(p.x, p.y) - sink
    return p


def build():
    w = {}
    m = look.moonlit(MOON, 6.0, 50, (0.7, -1.0, 0.5))
    grass, stone, old_stone, bark, carved = m["grass"], m["stone"], m["old stone"], m["bark"], m["carved"]
    look.mist_bank("ground mist", Vector((0, 30, 0.5)), (220, 60, 2.0), density=0.2)
    wall = look.surface("chapel stone", (0.16, 0.16, 0.19), (0.05, 0.05, 0.06), roughness=0.9, scale=2.5, bump=0.7,
                        stretch=(1, 1, 2.5))
    roof_mat = look.surface("slate", (0.05, 0.055, 0.07), (0.015, 0.015, 0.02), roughness=0.6, scale=12, bump=0.5,
                            stretch=(1, 1, 4))
    iron = look.surface("iron", (0.02, 0.02, 0.022), roughness=0.5, scale=20, bump=0.1, specular=0.6)

    field = model.terrain("field", -90, 90, -7, 140, 0.5, ground_height)
    look.assign(field, grass)
    w["field"] = field

    # The chapel: its gable front faces us, the tower at its right shoulder.
    base = _on_ground(235, 432, sink=0.3)
    ppw = camera.units_per_world(base)  # layout units per world unit there
    width, eaves, length = 210 / ppw, 150 / ppw, 14.0
    front = base.y
    chapel = []
    chapel.append(model.box("nave", base + Vector((0, length / 2, eaves / 2)), (width, length, eaves), wall, 0.06))
    chapel.append(model.prism("nave roof", base + Vector((0, length / 2, eaves)), width, length, width * 0.75,
                              roof_mat, overhang=0.25))
    # The front wall's gable, in stone, carrying a cross.
    gable = model.prism("gable", base + Vector((0, 0.35, eaves)), width, 0.7, width * 0.75, wall)
    chapel.append(gable)
    chapel.append(model.cross_shape("chapel cross", 1.4, 0.8, 0.16, 0.16))
    chapel[-1].location = base + Vector((0, 0.3, eaves + width * 0.75 - 0.1))
    look.assign(chapel[-1], wall)
    # Buttresses, stepped, at the front corners and along the near side.
    for k, x in enumerate((-width / 2 - 0.3, width / 2 + 0.3)):
        for step, (h, d) in enumerate(((eaves * 0.75, 1.2), (eaves * 0.45, 1.8))):
            chapel.append(model.box("buttress %d %d" % (k, step), Vector((base.x + x, front + 0.6 - d / 2 + 0.6, base.z + h / 2)),
                                    (0.7, d, h), wall, 0.05))
    # The great window: dark glass and tracery in the background, lit glass in its own layer.
    # Inside the lit layer's rectangle, with room for the turn below.
    win_w, win_h = 125 / ppw, 148 / ppw
    sill = camera.to_layout(base)[1]
    win_z = base.z + (sill - 390) / ppw
    glass_dark = look.surface("dark glass", (0.02, 0.025, 0.05), roughness=0.15, scale=8, bump=0.0, specular=0.9,
                              emission=(1.0, 0.7, 0.35), emission_strength=0.6)
    w["big window"] = []
    pane = model.arch_pane("great window", Vector((base.x, front - 0.08, win_z)), win_w, win_h, glass_dark)
    chapel.append(pane)
    tracery = []
    for k, x in enumerate((-win_w / 6, win_w / 6)):
        tracery.append(model.box("mullion %d" % k, Vector((base.x + x, front - 0.13, win_z + win_h * 0.42)),
                                 (0.09, 0.1, win_h * 0.84), wall, 0.02))
    for k, z in enumerate((0.35, 0.62)):
        tracery.append(model.box("transom %d" % k, Vector((base.x, front - 0.13, win_z + win_h * z)),
                                 (win_w, 0.1, 0.08), wall, 0.02))
    frame = model.arch_pane("window surround", Vector((base.x, front - 0.05, win_z - 0.12)), win_w + 0.5,
                            win_h + 0.35, look.surface("dressed stone", (0.22, 0.22, 0.25), roughness=0.8,
                                                       scale=6, bump=0.4))
    chapel += tracery
    # Buttresses along its left side, which the turn shows.
    for k in range(3):
        chapel.append(model.box("side buttress %d" % k, Vector((base.x - width / 2 - 0.35, front + 3.0 + k * 4.0,
                                                                base.z + eaves * 0.35)),
                                (0.8, 0.7, eaves * 0.7), wall, 0.05))
    # The tower: right of the gable, taller, a small lit window high up.
    tw = 64 / ppw * 1.6
    tower_c = base + Vector((width / 2 + tw / 2 + 0.2, 0.8, 0))
    tower_h = (432 - 70) / ppw
    chapel.append(model.box("tower", tower_c + Vector((0, tw / 2, tower_h / 2)), (tw, tw, tower_h), wall, 0.06))
    chapel.append(model.prism("tower roof", tower_c + Vector((0, tw / 2, tower_h)), tw, tw, tw * 1.4, roof_mat,
                              overhang=0.15))
    small_z = base.z + (sill - 234) / ppw
    tower_front = tower_c.y - 0.02
    small_glass = look.glow("small window glass", (1.0, 0.62, 0.25), 0.12)
    small = model.arch_pane("small window", Vector((tower_c.x, tower_front, small_z)), 40 / ppw, 56 / ppw,
                            small_glass)
    chapel.append(small)
    w["chapel"] = chapel + [frame]
    # Turned a little towards the right, so its left side and buttresses show.
    pivot = bpy.data.objects.new("chapel pivot", None)
    bpy.context.scene.collection.objects.link(pivot)
    pivot.location = base
    bpy.context.view_layer.update()
    chapel_parts = w["chapel"]
    lit_glass = look.glow("lit glass", (1.0, 0.92, 0.8), 3.0)
    big_lit = model.arch_pane("great window lit", Vector((base.x, front - 0.09, win_z)), win_w, win_h, lit_glass)
    small_lit = model.arch_pane("small window lit", Vector((tower_c.x, tower_front - 0.01, small_z)), 40 / ppw,
                                56 / ppw, look.glow("small lit glass", (1.0, 0.7, 0.3), 6.0))
    w["big window"] = [big_lit]
    w["tracery"] = tracery
    w["small window"] = [small_lit]
    big_lit.hide_render = small_lit.hide_render = True
    for part in chapel_parts + [big_lit, small_lit]:
        part.parent = pivot
        part.matrix_parent_inverse = pivot.matrix_world.inverted()
    pivot.rotation_euler.z = math.radians(22)
    bpy.context.view_layer.update()
    # The turn moves the tower: set it back so its window lies where the
    # program lights it.
    tower_parts = [o for o in chapel_parts if o.name.startswith(("tower", "small window"))] + [small_lit]
    centre = small_lit.matrix_world @ Vector((0, 0, 28 / ppw))
    lx, ly, _ = camera.to_layout(centre)
    uw = camera.units_per_world(centre)
    target = ((SMALL_WINDOW[0] + SMALL_WINDOW[2]) / 2, (SMALL_WINDOW[1] + SMALL_WINDOW[3]) / 2)
    for o in tower_parts:
        o.location.x += (target[0] - lx) / uw
    for o in (small, small_lit):
        o.location.z += (ly - target[1]) / uw
    bpy.context.view_layer.update()

    # A dead tree at the far left, by the chapel.
    root = _on_ground(40, 470, sink=0.2)
    tree = model.sapling_tree(
        "dead tree", 3, levels=3, scale=5.0, scaleV=0.0, length=(1.0, 0.4, 0.5, 0.4), branches=(0, 9, 7, 0),
        curveRes=(8, 5, 3, 1), curve=(-20, -30, -20, 0), curveV=(50, 80, 90, 0), segSplits=(0.3, 0.3, 0.0, 0.0),
        splitAngle=(25, 25, 0, 0), ratio=0.05, ratioPower=1.4, baseSize=0.35, downAngle=(90, 60, 50, 45),
        downAngleV=(0, 15, 15, 10), attractUp=(0.0, -0.1, 0.1, 0.0), shape="4", minRadius=0.002, closeTip=True,
        resU=2, bevelRes=2)
    tree.location = root
    look.assign(tree, bark)

    # The field beyond, graves strewn off into the fog (none in front of the chapel).
    model.grave_field(29, 110, ground_height, old_stone, near=14,
                      keep_clear=lambda lx, ly: 60 < lx < 480 and ly < 470)

    # The row of graves across the field.
    row = _graves("row", ((90, 590, 20, 34, 1), (150, 576, 14, 30, 0), (212, 600, 24, 30, 2), (296, 584, 18, 38, 1),
                          (360, 602, 14, 34, 0), (430, 590, 26, 32, 2), (505, 598, 19, 36, 1)), old_stone, 0.15, 23)
    for k, g in enumerate(row):
        model.foot_shadow("row foot %d" % k, g.location + Vector((0, -0.05, 0.06)), g.dimensions.x * 1.3, 0.45)
    w["grave row"] = row

    # The crypt: a stone house for the dead, a pediment on columns, an iron
    # gate in its arched door, a lantern by it.
    cf = _on_ground(905, 688, sink=0.05)
    u = camera.units_per_world(cf)
    cw, ch, cd = 250 / u, 300 / u, 2.6
    crypt = []
    crypt.append(model.box("crypt plinth", cf + Vector((0, cd / 2, 0.15)), (cw + 0.4, cd + 0.4, 0.5), stone, 0.05))
    crypt.append(model.box("crypt body", cf + Vector((0, cd / 2 + 0.2, ch / 2)), (cw * 0.86, cd, ch), stone, 0.05))
    for k, x in enumerate((-cw * 0.45, cw * 0.45)):
        c = bpy.ops.mesh.primitive_cylinder_add(vertices=20, radius=0.2, depth=ch * 0.95,
                                                location=cf + Vector((x, -0.1, ch * 0.5)))
        col = bpy.context.active_object
        col.name = "column %d" % k
        col.data.materials.append(stone)
        model.bevel(col, 0.03, 2)
        crypt.append(col)
    crypt.append(model.box("architrave", cf + Vector((0, cd / 2 - 0.1, ch + 0.15)), (cw + 0.3, cd + 0.8, 0.35),
                           stone, 0.05))
    crypt.append(model.prism("pediment", cf + Vector((0, cd / 2 - 0.1, ch + 0.32)), cw + 0.3, cd + 0.8, cw * 0.3,
                             stone, overhang=0.1))
    crypt.append(model.cross_shape("crypt cross", 0.7, 0.45, 0.09, 0.09))
    crypt[-1].location = cf + Vector((0, -0.3, ch + 0.3 + cw * 0.3))
    crypt[-1].data.materials.append(stone)
    door_w, door_h = cw * 0.38, ch * 0.62
    crypt.append(model.arch_pane("doorway", cf + Vector((0, -0.3 + 0.005, 0.4)), door_w, door_h,
                                 look.glow("crypt dark", (0.0, 0.0, 0.0), 0.0)))
    for k in range(7):
        x = -door_w / 2 + door_w * (k + 0.5) / 7
        bar = model.box("gate bar %d" % k, cf + Vector((x, -0.36, 0.4 + door_h * 0.45)), (0.035, 0.035, door_h * 0.9),
                        iron, 0.0)
        crypt.append(bar)
    crypt.append(model.box("gate rail", cf + Vector((0, -0.37, 0.4 + door_h * 0.25)), (door_w, 0.04, 0.05), iron, 0))
    plaque = model.box("name plate", cf + Vector((0, -0.31, ch - 0.12)), (cw * 0.45, 0.05, 0.28), stone, 0.02)
    crypt.append(plaque)
    txt = model.carve(plaque, "FAMILIA  MORROW", 0.14, 0.0, carved)
    # The lantern on its bracket left of the door.
    lamp_at = cf + Vector((-door_w / 2 - 0.4, -0.55, 0.4 + door_h * 0.72))
    crypt.append(model.box("lantern", lamp_at, (0.16, 0.16, 0.24), iron, 0.01))
    flame = model.box("lantern flame", lamp_at + Vector((0, -0.085, 0)), (0.1, 0.01, 0.16),
                      look.glow("lantern glass", (1.0, 0.6, 0.22), 25.0), 0)
    crypt.append(flame)
    look.warm("crypt lantern", lamp_at + Vector((0, -0.25, 0)), 60, reach=6, radius=0.05)
    w["crypt"] = crypt
    model.foot_shadow("crypt foot", cf + Vector((0, -0.15, 0.06)), cw + 0.8, 0.9)

    # The chest tomb in the right corner, the pumpkin on it.
    tf = _on_ground(945, 760, sink=0.05)
    u = camera.units_per_world(tf)
    tw2, th, td = 180 / u, 110 / u, 1.5
    tomb = [model.box("tomb chest", tf + Vector((0, td / 2, th / 2)), (tw2, td, th), stone, 0.05),
            model.box("tomb slab", tf + Vector((0, td / 2, th + 0.06)), (tw2 + 0.15, td + 0.15, 0.12), stone, 0.04)]
    panel = model.box("tomb panel", tf + Vector((0, -0.01, th * 0.5)), (tw2 * 0.6, 0.04, th * 0.55), stone, 0.02)
    tomb.append(panel)
    model.carve(panel, "REQUIESCAT", 0.09, 0.0, carved)
    w["chest tomb"] = tomb
    pumpkin_at = tf + Vector((-0.35, 0.5, th + 0.12))  # under the middle of its light's layer
    w["pumpkin"], w["candle"] = _pumpkin(pumpkin_at, 75 / u)

    # Old graves in the left corner, near and large.
    corner = _graves("corner", ((118, 752, 68, 112, 1), (300, 748, 44, 120, 0), (440, 762, 36, 40, 2),
                                (-150, 760, 60, 100, 1), (-420, 755, 50, 90, 0), (-700, 758, 70, 110, 1)),
                     old_stone, 0.22, 31)
    model.carve(corner[0], "HIC JACET", 0.14, 1.2, carved)
    model.carve(corner[0], "1702", 0.12, 0.95, carved)
    w["corner graves"] = corner
    return w


def _graves(prefix, stones, material, depth, seed):
    """Stones standing in the field, each given as (layout x of its foot,
    layout y of its foot, half width, height, kind) in layout units; kind 0
    is a cross, 1 an arched headstone, 2 a square one."""
    r = model.rng(seed)
    made = []
    for k, (lx, foot, hw, hh, kind) in enumerate(stones):
        p = _on_ground(lx, foot)
        u = camera.units_per_world(p)
        if kind == 0:
            g = model.cross_shape("%s cross %d" % (prefix, k), hh * 2.4 / u, hw * 2.2 / u, depth * 0.7, depth * 0.6)
        else:
            g = model.headstone("%s stone %d" % (prefix, k), hw * 2 / u, hh * 2 / u, depth, kind == 1, k)
        g.location = p
        g.rotation_euler = (r.uniform(-0.08, 0.08), r.uniform(-0.1, 0.1), r.uniform(-0.25, 0.25))
        look.assign(g, material)
        made.append(g)
    return made


def _pumpkin(at, size):
    """A carved pumpkin of `size` across, its face towards the eye, and the
    candle in it (off until a layer lights it)."""
    bpy.ops.mesh.primitive_uv_sphere_add(segments=48, ring_count=24, radius=size / 2, location=at + Vector((0, 0, size * 0.38)))
    body = bpy.context.active_object
    body.name = "pumpkin"
    body.scale = (1.0, 1.0, 0.78)
    # Ribs: a wave round it pressed into the skin.
    tex = bpy.data.textures.new("pumpkin ribs", "WOOD")
    tex.wood_type, tex.noise_basis_2 = "RINGS", "SIN"
    disp = body.modifiers.new("ribs", "DISPLACE")
    disp.texture, disp.strength = tex, size * 0.03
    skin = look.surface("pumpkin skin", (0.45, 0.12, 0.01), (0.2, 0.05, 0.005), roughness=0.5, scale=10, bump=0.2,
                        specular=0.5)
    body.data.materials.append(skin)
    for p in body.data.polygons:
        p.use_smooth = True
    # The carved face: glowing eyes and a grin where the candle shows through.
    inner = look.glow("pumpkin light", (1.0, 0.55, 0.12), 0.0)
    face = []
    for k, (dx, dz, sx, sz) in enumerate(((-0.2, 0.52, 0.16, 0.13), (0.2, 0.52, 0.16, 0.13), (0.0, 0.26, 0.42, 0.1))):
        f = model.box("pumpkin face %d" % k, at + Vector((dx * size, -size * 0.47, dz * size)),
                      (sx * size, 0.02, sz * size), inner, 0)
        face.append(f)
    stem = model.box("pumpkin stem", at + Vector((0, 0, size * 0.78)), (size * 0.08, size * 0.08, size * 0.2),
                     look.surface("stem", (0.06, 0.07, 0.02), roughness=0.9), 0.01)
    candle = look.warm("pumpkin candle", at + Vector((0, -size * 0.8, size * 0.4)), 0.0, reach=4, radius=0.05)
    return [body, stem] + face, (candle, inner)


def _light_pumpkin(candle, on):
    lamp, inner = candle
    lamp.data.energy = 40.0 if on else 0.0
    inner.node_tree.nodes["Emission"].inputs["Strength"].default_value = 12.0 if on else 0.4


def _sprites(w):
    return w["crypt"] + w["chest tomb"] + w["pumpkin"] + w["grave row"] + w["corner graves"]


def background(w, out, scale):
    _light_pumpkin(w["candle"], False)
    layer.render(out + "/bg.jpg", Frame(*BACKGROUND_WIDE, 2.0), scale, shadows_of=_sprites(w))


def crypt(w, out, scale):
    layer.render(out + "/crypt.png", Frame(*CRYPT_WIDE, 3.0), scale, objects=w["crypt"] + [w["field"]],
                 holdouts=[w["field"]], transparent=True)


def chest_tomb(w, out, scale):
    _light_pumpkin(w["candle"], False)
    layer.render(out + "/grave01.png", Frame(*CHEST_TOMB_WIDE, 2.0), scale,
                 objects=w["chest tomb"] + w["pumpkin"] + [w["field"]], holdouts=[w["field"]], transparent=True)


def corner_graves(w, out, scale):
    layer.render(out + "/grave02.png", Frame(*CORNER_GRAVES_WIDE, 2.0), scale,
                 objects=w["corner graves"] + [w["field"]], holdouts=[w["field"]], transparent=True)


def grave_row(w, out, scale):
    layer.render(out + "/grave03.png", Frame(*GRAVE_ROW, 2.0), scale, objects=w["grave row"] + [w["field"]],
                 holdouts=[w["field"]], transparent=True)


def _lit(w, key, out_name, rect, ppu, scale):
    """A lit window alone: its glass, cut by the stone in front of it."""
    obj = w[key][0]
    obj.hide_render = False
    try:
        layer.render(out_name, Frame(*rect, ppu), scale, objects=[obj] + w["tracery"], holdouts=w["tracery"],
                     transparent=True)
    finally:
        obj.hide_render = True


def small_window(w, out, scale):
    _lit(w, "small window", out + "/window01.png", SMALL_WINDOW, 2.0, scale)


def big_window(w, out, scale):
    _lit(w, "big window", out + "/window02.png", BIG_WINDOW, 2.56, scale)


def pumpkin(w, out, scale):
    """The pumpkin lit, with its light on the slab round it, fading out to
    nothing at the layer's edges: the program fades it in and out."""
    import numpy as np

    f = Frame(*PUMPKIN, 3.0)
    objs = w["chest tomb"] + w["pumpkin"] + [w["field"]]
    shots = {}
    for on in (False, True):
        _light_pumpkin(w["candle"], on)
        path = out + "/pumpkin_%s.png" % ("on" if on else "off")
        layer.render(path, f, scale, objects=objs, holdouts=[w["field"]], transparent=True)
        img = bpy.data.images.load(path)
        wd, ht = img.size
        shots[on] = np.array(img.pixels[:], dtype=np.float32).reshape(ht, wd, 4)[::-1]
        bpy.data.images.remove(img)
        import os

        os.remove(path)
        os.remove(path[:-4] + ".frame")
    _light_pumpkin(w["candle"], False)
    lit, dark = shots[True], shots[False]
    gain = np.clip((lit[..., :3].mean(axis=2) - dark[..., :3].mean(axis=2)) * 6.0, 0, 1) * lit[..., 3]
    h, wd = gain.shape
    ys, xs = np.mgrid[0:h, 0:wd]
    edge = np.minimum(np.minimum(xs, wd - 1 - xs) / (wd * 0.12), np.minimum(ys, h - 1 - ys) / (h * 0.12))
    gain *= np.clip(edge, 0, 1)
    rgba = np.dstack([lit[..., :3], gain])
    layer.write_rgba(out + "/pumpkin.png", rgba, f)


def cloud_mask(w, out, scale):
    f = Frame(*CLOUD_MASK_WIDE, 1.0)
    solid = [o for o in bpy.context.scene.objects if o.type in ("MESH", "CURVE") and o.name not in ("moon disc", "air", "ground mist")]
    covered = layer.coverage(f, scale, objects=solid)
    land = layer.coverage(f, scale, objects=[w["field"]])
    layer.write_grey(out + "/clouds_bg.png", layer.open_sky(covered, land, f), f)


ASSETS = [("bg", background), ("clouds_bg", cloud_mask), ("crypt", crypt), ("grave01", chest_tomb),
          ("grave02", corner_graves), ("grave03", grave_row), ("window01", small_window), ("window02", big_window),
          ("pumpkin", pumpkin)]
