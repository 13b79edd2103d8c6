"""Scene 3, the witch's kitchen: the kitchen of a ruined tower whose roof has
fallen in, open to the storm above its broken walls and beams, the rain
coming in on a wet flagstone floor. The warmth comes from the hearth (the
cauldron over its fire, the witch stirring it, lit on the side facing it)
and from three jack-o'-lanterns; the moon's cold light falls in from above.

The program draws the cauldron only into its depth buffer at (-2.2, -0.2,
10), its fire rising from (-2.2, -1.5, 10): the pot here is the same lathed
profile at the same place, so the fire hides behind the painted pot."""
import math

import bmesh
import bpy
from mathutils import Vector

from dusk import camera, kitchen_look, layer, look, model
from dusk.camera import Frame

FOLDER = "Scene02"

# Where the program sets things (layout units), and the wide extents.
WITCH_HEAD = (470, 341, 598, 469)
NECK = (564, 448)
CELL = (281, 246, 345, 342)
FIREPLACE = (337, 512, 492, 576)
LANTERNS = [(158, 554, 221, 617), (835, 498, 884, 545), (758, 299, 807, 346)]
BACKGROUND_WIDE = (-856, -32, 1880, 800)
CLOUD_MASK_WIDE = (-856, -32, 1880, 512)
MOON = (880, 40)

P = camera.from_program
FLOOR = -2.25
CAULDRON = P(-2.2, -0.2, 10)
FIRE = P(-2.2, -1.5, 10)
BACK = 14.0  # the back wall's face (the program's z)
SIDE = 14.0  # the side walls' faces, either side of the middle

# The program's cauldron profile (radius, height) from its foot to the brew.
CAULDRON_PROFILE = [(0.0, -1.08), (0.45, -1.03), (0.80, -0.87), (1.04, -0.62), (1.17, -0.32), (1.20, -0.08),
                    (1.14, 0.13), (1.02, 0.28), (0.96, 0.35), (1.07, 0.41), (1.07, 0.48), (0.95, 0.48),
                    (0.94, 0.40), (0.0, 0.40)]

# A lantern's carved face in its quad (u right, v down): the shape the pack's
# light mask cuts, so the flicker shows exactly through these holes.
FACE = [
    [(0.26, 0.56), (0.34, 0.42), (0.44, 0.56)],
    [(0.56, 0.56), (0.66, 0.42), (0.74, 0.56)],
    [(0.24, 0.66), (0.36, 0.7), (0.42, 0.66), (0.5, 0.72), (0.58, 0.66), (0.64, 0.7), (0.76, 0.66), (0.66, 0.82),
     (0.5, 0.85), (0.34, 0.82)],
]


def _mesh(name, verts, faces, mat=None, smooth=False):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata([tuple(v) for v in verts], [], faces)
    mesh.validate()
    if smooth:
        for p in mesh.polygons:
            p.use_smooth = True
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    if mat:
        look.assign(obj, mat)
    return obj


def box(name, x0, x1, y0, y1, z0, z1, mat, bevel=0.03):
    v = [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
    f = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    obj = _mesh(name, v, f, mat)
    if bevel:
        model.bevel(obj, bevel, 2)
    return obj


def prism(name, outline, y0, y1, mat, bevel=0.0):
    """An outline in (x, z) pushed from y0 back to y1: a wall, a window's cut."""
    bm = bmesh.new()
    front = [bm.verts.new((x, y0, z)) for x, z in outline]
    back = [bm.verts.new((x, y1, z)) for x, z in outline]
    bm.faces.new(front)
    bm.faces.new(back[::-1])
    n = len(outline)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((front[j], front[i], back[i], back[j]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    if mat:
        look.assign(obj, mat)
    if bevel:
        model.bevel(obj, bevel, 2)
    return obj


def lathe(name, profile, mat, segments=48, at=(0, 0, 0), scale=(1, 1, 1), smooth=True):
    """A body of revolution about the vertical through `at`: profile is
    (radius, height) from the foot up."""
    verts, faces = [], []
    for r, z in profile:
        for s in range(segments):
            a = 2 * math.pi * s / segments
            verts.append((r * math.cos(a) * scale[0], r * math.sin(a) * scale[1], z * scale[2]))
    for i in range(len(profile) - 1):
        for s in range(segments):
            a, b = i * segments + s, i * segments + (s + 1) % segments
            faces.append((a, b, b + segments, a + segments))
    obj = _mesh(name, verts, faces, mat, smooth)
    obj.location = at
    return _weld(obj)


def _weld(obj):
    """Merges the points a closed body of rings shares (its poles, its seam)
    and turns every face outwards."""
    bpy.ops.object.select_all(action="DESELECT")
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.remove_doubles(threshold=1e-5)
    bpy.ops.mesh.normals_make_consistent(inside=False)
    bpy.ops.object.mode_set(mode="OBJECT")
    return obj


def cut(obj, tool):
    """Cuts `tool` out of `obj` for good."""
    m = obj.modifiers.new("cut", "BOOLEAN")
    m.operation, m.object, m.solver = "DIFFERENCE", tool, "EXACT"
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.modifier_apply(modifier=m.name)
    bpy.data.objects.remove(tool)


def arch(x, z0, z1, half, steps=12):
    """An arched opening's outline: straight jambs up to z1, a round head."""
    pts = [(x - half, z0), (x + half, z0), (x + half, z1)]
    pts += [(x + half * math.cos(math.pi * k / steps), z1 + half * math.sin(math.pi * k / steps))
            for k in range(1, steps)]
    pts.append((x - half, z1))
    return pts


def rod(name, a, b, radius, mat, sides=8):
    """A cylinder from a to b: a beam, a leg, a stick."""
    a, b = Vector(a), Vector(b)
    d = b - a
    bpy.ops.mesh.primitive_cylinder_add(vertices=sides, radius=radius, depth=d.length, location=(a + b) / 2)
    obj = bpy.context.active_object
    obj.name = name
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = d.to_track_quat("Z", "Y")
    look.assign(obj, mat)
    return obj


def ball(name, centre, radius, mat, scale=(1, 1, 1), segments=32):
    bpy.ops.mesh.primitive_uv_sphere_add(segments=segments, ring_count=segments // 2, radius=radius, location=centre)
    obj = bpy.context.active_object
    obj.name = name
    obj.scale = scale
    bpy.ops.object.shade_smooth()
    look.assign(obj, mat)
    return obj


def cone(name, base, tip, r0, r1, mat, sides=24):
    base, tip = Vector(base), Vector(tip)
    d = tip - base
    bpy.ops.mesh.primitive_cone_add(vertices=sides, radius1=r0, radius2=r1, depth=d.length, location=(base + tip) / 2)
    obj = bpy.context.active_object
    obj.name = name
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = d.to_track_quat("Z", "Y")
    bpy.ops.object.shade_smooth()
    look.assign(obj, mat)
    return obj


def _broken_top(x0, x1, base, rough, seed, step=0.45):
    """The top of a wall that has fallen: courses lost in steps, so its edge
    is ragged masonry, not a smooth curve."""
    r = model.rng(seed)
    pts, x = [], x1
    while x > x0:
        h = base(x) + rough * (0.5 + model.fbm(x / 3.0, 0.5, 3, seed))
        h = round(h / 0.3) * 0.3 + r.uniform(-0.04, 0.04)
        pts.append((x, h))
        x -= step * r.uniform(0.6, 1.4)
        pts.append((x, h))
    pts.append((x0, base(x0) + rough))
    return pts


def build():
    world = {}
    bpy.context.scene.eevee.use_ssr = True  # the wet floor mirrors the fire
    bpy.context.scene.eevee.ssr_thickness = 0.5
    bpy.context.scene.view_settings.exposure = 0.4  # a room by firelight, not a field by moonlight
    # The smoke is thin and soft: coarse froxels serve it, at a quarter of the memory.
    bpy.context.scene.eevee.volumetric_tile_size = "8"
    bpy.context.scene.eevee.volumetric_samples = 32
    look.night(fog=0.0, zenith=(0.003, 0.004, 0.012), horizon=(0.05, 0.06, 0.12), ambient=0.45, stars=0.6)
    look.moon(*MOON, strength=1.6, elevation=58, colour=(0.55, 0.65, 1.0))
    look.fill(Vector((0.4, -1.0, 0.6)), strength=0.3)

    stone = kitchen_look.masonry("wall", (0.22, 0.2, 0.22), block=(0.62, 0.34))
    hearth_stone = kitchen_look.masonry("hearth", (0.24, 0.2, 0.19), block=(0.5, 0.3))
    floor_mat = kitchen_look.masonry("flagstones", (0.07, 0.065, 0.07), block=(1.1, 0.8), axes="XY", wet=0.75,
                                     bump=0.4)
    wood = kitchen_look.planks("wood", (0.09, 0.05, 0.03))
    old_wood = kitchen_look.planks("old wood", (0.05, 0.035, 0.028), across=0.4)
    iron = kitchen_look.iron()

    # The floor, and under the hearth a raised slab of stone.
    floor = prism("floor", [(-60, FLOOR - 0.5), (60, FLOOR - 0.5), (60, FLOOR), (-60, FLOOR)], -12, 40, floor_mat)
    world["floor"] = floor

    # The back wall, broken off low across the middle where the roof fell,
    # standing tall at the tower's sides; windows open to the sky.
    def back_height(x):
        side = max(0.0, abs(x) - 9.5)
        return 4.6 + min(0.25 * side * side, 6.5) + (0.6 if x < 0 else 0.0)

    outline = [(-40, FLOOR - 0.5), (40, FLOOR - 0.5)] + _broken_top(-40, 40, back_height, 1.4, 3)
    back = prism("back wall", outline, BACK, BACK + 1.2, stone)
    for k, (x, z0, z1, half) in enumerate([(-10.2, 0.6, 2.6, 1.0), (10.6, 0.8, 2.8, 0.9), (-22, 1.0, 3.4, 1.2),
                                           (23, 1.0, 3.4, 1.2)]):
        cut(back, prism("window %d" % k, arch(x, z0, z1, half), BACK - 1, BACK + 3, None))
    world["back"] = back
    # The side walls: what remains of the tower's flanks, running to the eye.
    sides = []
    for sgn in (-1, 1):
        prof = [(-4, FLOOR - 0.5), (BACK + 1.2, FLOOR - 0.5)] + [
            (y, z) for y, z in _broken_top(-4, BACK + 1.2, lambda y: 5.0 + 0.35 * max(0.0, y - 4), 1.5, 5 + sgn)]
        wall = prism("side wall %d" % sgn, [(y, z) for y, z in prof], 0, 1.2, stone)
        wall.rotation_euler = (0, 0, math.pi / 2)
        wall.location = (sgn * SIDE + (1.2 if sgn > 0 else 0), 0, 0)
        cut(wall, _side_window(sgn))
        sides.append(wall)

    # Beams of the fallen roof: one still spans from the left wall to the
    # chimney (the cage hangs from it), stubs stick out of the walls, one
    # lies fallen against the right wall.
    beams = [box("beam", -SIDE, -1.6, 8.75, 9.25, 5.05, 5.5, old_wood, 0.04),
             box("beam stub r", 6.5, SIDE, 9.75, 10.25, 5.6, 6.05, old_wood, 0.04),
             rod("fallen beam", (SIDE - 0.3, 6.0, 5.2), (8.6, 9.5, FLOOR + 0.25), 0.22, old_wood, 6),
             rod("rafter l", (-SIDE, 12.5, 7.8), (-8.0, 12.5, 9.8), 0.18, old_wood, 6),
             rod("rafter r", (SIDE, 12.0, 8.2), (9.5, 12.0, 9.5), 0.18, old_wood, 6)]

    # The hearth: a stone slab under the fire, a hood on a mantel beam and
    # posts, its stack rising to where the roof broke; a vent in the stack,
    # dark, where eyes may glimmer.
    hx = CAULDRON.x
    hearth = [box("hearth slab", hx - 2.8, hx + 2.8, 8.6, BACK, FLOOR, FLOOR + 0.22, hearth_stone, 0.05),
              box("hearth back", hx - 2.6, hx + 2.6, 12.4, BACK, FLOOR, 2.9, hearth_stone, 0.03),
              box("cheek l", hx - 3.0, hx - 2.5, 11.0, BACK, FLOOR, 2.85, hearth_stone, 0.05),
              box("cheek r", hx + 2.5, hx + 3.0, 11.0, BACK, FLOOR, 2.85, hearth_stone, 0.05),
              box("mantel", hx - 3.2, hx + 3.2, 8.1, 8.9, 2.5, 2.85, wood, 0.05)]
    hood = prism("hood", [(hx - 3.0, 2.85), (hx + 3.0, 2.85), (hx + 1.15, 4.6), (hx - 1.15, 4.6)], 8.4, BACK,
                 hearth_stone, 0.04)
    stack = prism("stack", [(hx - 1.15, 4.5), (hx + 1.15, 4.5), (hx + 1.15, 6.05), (hx + 0.7, 6.35),
                            (hx + 0.2, 6.1), (hx - 0.5, 6.45), (hx - 1.15, 6.2)], 9.2, BACK, hearth_stone, 0.03)
    cut(stack, prism("vent", arch(hx + 0.05, 5.5, 5.72, 0.3, 8), 9.0, 9.6, None))
    vent_dark = box("vent dark", hx - 0.4, hx + 0.5, 9.5, 9.6, 5.4, 6.1, look.glow("soot", (0, 0, 0), 0.0), 0)
    hearth += [hood, stack, vent_dark]

    # The cauldron: the program's profile, hung on a chain from the hood.
    pot = lathe("cauldron", CAULDRON_PROFILE[:-1], iron, 48, CAULDRON)
    brew = lathe("brew", [(0.0, 0.40), (0.95, 0.40)], look.glow("brew", (0.25, 1.0, 0.15), 1.2), 48, CAULDRON)
    chain = [rod("chain", CAULDRON + Vector((0, 0, 0.5)), (hx, 10, 2.9), 0.035, iron, 6),
             rod("bail l", CAULDRON + Vector((-1.07, 0, 0.45)), CAULDRON + Vector((0, 0, 0.95)), 0.025, iron, 6),
             rod("bail r", CAULDRON + Vector((1.07, 0, 0.45)), CAULDRON + Vector((0, 0, 0.95)), 0.025, iron, 6)]
    world["cauldron"] = [pot, brew]
    look.warm("brew light", CAULDRON + Vector((0, 0, 0.9)), 12, colour=(0.3, 1.0, 0.2), radius=0.5, reach=4)

    # The fire bed under the pot (the program's flames rise from it): logs,
    # embers and the ring of stones round it, a layer of its own.
    ember = kitchen_look.embers("ember logs")
    bed_z = FLOOR + 0.22
    logs = [rod("log a", (hx - 1.1, 9.4, bed_z + 0.12), (hx + 1.0, 10.4, bed_z + 0.35), 0.13, ember, 10),
            rod("log b", (hx + 1.1, 9.5, bed_z + 0.12), (hx - 1.0, 10.5, bed_z + 0.35), 0.13, ember, 10),
            rod("log c", (hx - 0.7, 9.3, bed_z + 0.14), (hx + 0.7, 9.3, bed_z + 0.14), 0.12, ember, 10)]
    r = model.rng(7)
    sooty = look.surface("sooty stone", (0.05, 0.045, 0.045), (0.015, 0.012, 0.012), roughness=0.95, scale=8.0,
                         bump=0.6, specular=0.1)
    rocks = []
    for k in range(11):
        a = math.pi * (0.05 + 0.9 * k / 10)
        c = Vector((hx - 1.45 * math.cos(a), 10 - 0.85 * math.sin(a), bed_z + 0.1))
        rocks.append(ball("fire stone %d" % k, c, 0.2, sooty, (1.2, 0.9, 0.65 + 0.2 * r.random()), 12))
    coals = look.glow("coals", (1.0, 0.32, 0.05), 4.0)
    bed = ball("coal bed", (hx, 10.0, bed_z), 0.9, coals, (1.1, 0.7, 0.12), 16)
    world["fireplace"] = logs + rocks + [bed]
    world["fire light"] = look.warm("fire", FIRE + Vector((0, -0.3, 0.45)), 8000, colour=(1.0, 0.42, 0.12),
                                    radius=0.6, reach=26)
    look.warm("embers", FIRE + Vector((0, -0.9, -0.1)), 200, colour=(1.0, 0.3, 0.06), radius=0.4, reach=5)

    _witch(world)
    _cage(world, iron)
    _furniture(world, wood, old_wood, iron)
    _lanterns(world)
    # Smoke hanging under the broken beams, lit by the fire below.
    look.mist_bank("smoke", Vector((-1.0, 10.0, 3.5)), (18, 6, 5), density=0.05, colour=(0.5, 0.45, 0.45))
    world["solid"] = [o for o in bpy.context.scene.objects if o.type == "MESH" and o.name != "smoke"]
    return world


def _side_window(sgn):
    tool = prism("side window", arch(0, 0.8, 3.2, 0.9), -1, 3, None)
    tool.rotation_euler = (0, 0, math.pi / 2)
    tool.location = (sgn * SIDE + (1.2 if sgn > 0 else 0), 4.0, 0)
    return tool


def _witch(world):
    """The witch stirring the pot: her robed body in the background, her head
    and hat a layer of its own that sways about the neck."""
    ray = camera.ray(*NECK)
    t = (8.0 - camera.EYE.y) / ray.y
    neck = camera.EYE + ray * t
    robe_mat = look.surface("robe", (0.07, 0.03, 0.1), (0.02, 0.008, 0.03), roughness=0.85, scale=3.0, bump=0.5,
                            stretch=(2, 2, 0.4))
    skin = look.surface("skin", (0.09, 0.2, 0.035), (0.04, 0.09, 0.015), roughness=0.6, scale=14.0, bump=0.15)
    hat_mat = look.surface("hat", (0.02, 0.01, 0.03), (0.006, 0.003, 0.01), roughness=0.7, scale=6.0, bump=0.3)
    band = look.surface("band", (0.3, 0.06, 0.02), roughness=0.5, scale=10.0, bump=0.1)
    hair_mat = look.surface("hair", (0.4, 0.4, 0.42), (0.12, 0.12, 0.14), roughness=0.6, scale=20.0, bump=0.4,
                            stretch=(8, 8, 0.5))
    stick = kitchen_look.planks("spoon", (0.12, 0.07, 0.04), across=0.05)

    base = Vector((neck.x + 0.35, neck.y, FLOOR))
    h = neck.z - FLOOR
    prof = [(0.95, 0.0), (0.9, 0.08), (0.72, 0.3 * h), (0.5, 0.55 * h), (0.45, 0.7 * h), (0.5, 0.83 * h),
            (0.42, 0.93 * h), (0.15, h + 0.02), (0.0, h + 0.04)]
    body = lathe("witch body", prof, robe_mat, 40, base, (1.0, 0.75, 1.0))
    body.rotation_euler = (0, -0.12, 0)  # she leans over the pot
    d = body.modifiers.new("folds", "DISPLACE")
    tex = bpy.data.textures.new("folds", "STUCCI")
    tex.noise_scale = 0.35
    d.texture, d.strength = tex, 0.08
    # The arm stirring: shoulder to a hand over the rim, the spoon into the brew.
    shoulder = neck + Vector((-0.15, -0.25, -0.35))
    hand = CAULDRON + Vector((1.35, -0.55, 0.75))
    sleeve = cone("sleeve", shoulder, hand + Vector((0.12, 0, 0.02)), 0.22, 0.17, robe_mat)
    hand_obj = ball("hand", hand, 0.12, skin, (1.1, 0.9, 0.8), 16)
    spoon = rod("spoon", hand + Vector((0.1, 0.05, 0.35)), CAULDRON + Vector((0.4, 0.1, 0.1)), 0.035, stick, 8)
    world["witch"] = [body, sleeve, hand_obj, spoon]

    # The head, looking down into the pot: a long hooked nose, a jutting
    # chin, grey hair falling from under a tall hat with a bent tip.
    c = neck + Vector((-0.3, 0.0, 0.42))
    head = ball("head", c, 0.5, skin, (0.92, 0.88, 1.05), 32)
    nose = cone("nose", c + Vector((-0.38, -0.2, 0.0)), c + Vector((-0.92, -0.42, -0.2)), 0.12, 0.015, skin, 12)
    wart = ball("wart", c + Vector((-0.6, -0.33, -0.05)), 0.035, skin, (1, 1, 1), 8)
    chin = cone("chin", c + Vector((-0.2, -0.18, -0.3)), c + Vector((-0.52, -0.34, -0.46)), 0.16, 0.03, skin, 12)
    eye_mat = look.glow("witch eye", (0.9, 0.8, 0.2), 1.6)
    eye = ball("eye", c + Vector((-0.3, -0.36, 0.12)), 0.06, eye_mat, (1, 1, 1), 8)
    brow = cone("brow", c + Vector((-0.16, -0.42, 0.22)), c + Vector((-0.4, -0.38, 0.2)), 0.04, 0.02, hair_mat, 8)
    hair = []
    for k in range(9):
        a = math.pi * (0.15 + 0.85 * k / 8)
        top = c + Vector((0.42 * math.cos(a) + 0.1, -0.42 * math.sin(a) * 0.7 + 0.08, 0.34))
        hair.append(cone("hair %d" % k, top, top + Vector((0.12 + 0.05 * (k % 3), 0.05, -0.62 - 0.05 * (k % 2))),
                         0.07, 0.012, hair_mat, 8))
    hat_at = c + Vector((0.04, 0.0, 0.4))
    brim = lathe("brim", [(0.0, 0.0), (0.68, -0.02), (0.72, 0.0), (0.68, 0.03), (0.0, 0.04)], hat_mat, 48, hat_at)
    brim.rotation_euler = (0.05, -0.18, 0)
    crown = [cone("crown", hat_at, hat_at + Vector((0.08, 0, 0.62)), 0.4, 0.23, hat_mat),
             cone("crown tip", hat_at + Vector((0.08, 0, 0.61)), hat_at + Vector((0.36, 0.05, 0.98)), 0.235, 0.12,
                  hat_mat),
             cone("crown point", hat_at + Vector((0.35, 0.05, 0.97)), hat_at + Vector((0.7, 0.1, 1.0)), 0.125,
                  0.01, hat_mat)]
    hat_band = cone("hat band", hat_at + Vector((0, 0, 0.04)), hat_at + Vector((0.015, 0, 0.16)), 0.41, 0.385, band)
    neck_obj = cone("neck", neck + Vector((0.05, 0, -0.25)), c, 0.14, 0.12, skin, 12)
    world["head"] = [head, nose, wart, chin, eye, brow, brim, hat_band, neck_obj] + hair + crown


def _cage(world, iron):
    """A hanging cage with a little skull in it, hung at its ring from the beam."""
    top = camera.EYE + camera.ray(306, 246) * ((9.0 - camera.EYE.y) / camera.ray(306, 246).y)
    bottom_y = camera.EYE + camera.ray(313, 338) * ((9.0 - camera.EYE.y) / camera.ray(313, 338).y)
    height = top.z - bottom_y.z
    centre = Vector((top.x + 0.06, top.y, 0))
    r = 0.34
    parts = []
    z0, z1 = top.z - height + 0.05, top.z - 0.55
    for k in range(12):
        a = 2 * math.pi * k / 12
        p = Vector((centre.x + r * math.cos(a), centre.y + r * math.sin(a), 0))
        parts.append(rod("bar %d" % k, (p.x, p.y, z0), (p.x, p.y, z1), 0.014, iron, 6))
        parts.append(rod("dome %d" % k, (p.x, p.y, z1), (centre.x, centre.y, top.z - 0.22), 0.014, iron, 6))
    for z in (z0, z0 + 0.45, z1):
        bpy.ops.mesh.primitive_torus_add(major_radius=r, minor_radius=0.025, location=(centre.x, centre.y, z))
        ring = bpy.context.active_object
        look.assign(ring, iron)
        parts.append(ring)
    base = lathe("cage floor", [(0.0, 0.0), (r + 0.02, 0.0), (r + 0.02, 0.05), (0.0, 0.05)], iron, 24,
                 (centre.x, centre.y, z0 - 0.04))
    bpy.ops.mesh.primitive_torus_add(major_radius=0.09, minor_radius=0.02, location=(top.x, top.y, top.z - 0.13),
                                     rotation=(math.pi / 2, 0, 0))
    hook = bpy.context.active_object
    look.assign(hook, iron)
    bone = look.surface("bone", (0.45, 0.42, 0.34), (0.2, 0.18, 0.14), roughness=0.6, scale=12.0, bump=0.2)
    skull = ball("skull", (centre.x, centre.y, z0 + 0.16), 0.14, bone, (1.0, 1.1, 0.95), 16)
    sockets = [ball("socket %d" % s, (centre.x + 0.05 * s, centre.y - 0.13, z0 + 0.18), 0.035,
                    look.glow("socket", (0, 0, 0), 0), (1, 0.6, 1), 8) for s in (-1, 1)]
    world["cell"] = parts + [base, hook, skull] + sockets


def _bottle(name, at, height, width, mat, seed):
    r = model.rng(seed)
    neck = r.uniform(0.18, 0.35)
    prof = [(0.0, 0.0), (width, 0.0), (width, height * (0.55 + 0.2 * r.random())), (width * neck, height * 0.82),
            (width * neck, height), (width * neck * 1.3, height * 1.02), (0.0, height * 1.02)]
    if r.random() < 0.4:  # a round flask
        prof = [(0.0, 0.0), (width * 0.7, 0.02), (width, height * 0.3), (width * 0.7, height * 0.6),
                (width * 0.25, height * 0.7), (width * 0.25, height), (0.0, height)]
    return lathe(name, prof, mat, 24, at)


def _furniture(world, wood, old_wood, iron):
    """A table at the front left (the first lantern on it), a tall shelf
    on the right (the other two on its boards) with bottles and jars, a
    barrel and sacks in the corner."""
    objs = []
    top = camera.EYE + camera.ray(189.5, 617) * ((3.6 - camera.EYE.y) / camera.ray(189.5, 617).y)
    tz = top.z - 0.01
    objs.append(box("table top", -10.5, top.x + 1.1, 2.6, 4.6, tz - 0.14, tz, wood, 0.03))
    for x in (-10.2, top.x + 0.8):
        for y in (2.8, 4.4):
            objs.append(box("table leg", x - 0.1, x + 0.1, y - 0.1, y + 0.1, FLOOR, tz - 0.14, wood, 0.02))
    objs.append(box("book", top.x - 2.6, top.x - 1.5, 3.2, 4.0, tz, tz + 0.2, look.surface(
        "leather", (0.12, 0.03, 0.02), roughness=0.6, scale=8.0, bump=0.2), 0.02))
    objs.append(lathe("mortar", [(0.0, 0.0), (0.25, 0.0), (0.3, 0.3), (0.26, 0.3), (0.0, 0.12)], iron, 24,
                      (top.x - 0.9, 3.5, tz)))
    glass_colours = [(0.05, 0.25, 0.08), (0.2, 0.05, 0.25), (0.3, 0.12, 0.03), (0.05, 0.1, 0.3)]
    # The shelf, its boards where the lanterns stand.
    low = camera.EYE + camera.ray(859.5, 545) * ((8.3 - camera.EYE.y) / camera.ray(859.5, 545).y)
    high = camera.EYE + camera.ray(782.5, 346) * ((8.3 - camera.EYE.y) / camera.ray(782.5, 346).y)
    x0, x1 = high.x - 0.9, low.x + 1.3
    for z in (low.z, (low.z + high.z) / 2, high.z):
        objs.append(box("board", x0, x1, 7.8, 8.9, z - 0.12, z, wood, 0.02))
    for x in (x0, x1):
        objs.append(box("upright", x - 0.12, x + 0.1, 7.8, 8.9, FLOOR, high.z + 1.2, wood, 0.02))
    objs.append(box("shelf back", x0, x1, 8.9, 9.0, FLOOR, high.z + 1.2, old_wood, 0))
    r = model.rng(21)
    for k, z in enumerate((low.z, (low.z + high.z) / 2, high.z)):
        x = x0 + 0.25
        while x < x1 - 0.3:
            lantern_at = low if k == 0 else high if k == 2 else None
            if lantern_at is not None and abs(x - lantern_at.x) < 0.75:
                x += 0.2
                continue
            w = r.uniform(0.1, 0.2)
            mat = kitchen_look.glass("glass %d" % len(objs), glass_colours[r.randrange(4)], 0.3)
            objs.append(_bottle("bottle %d" % len(objs), (x + w, r.uniform(8.2, 8.5), z), r.uniform(0.4, 0.8), w,
                                mat, len(objs)))
            x += 2 * w + r.uniform(0.05, 0.25)
    # Barrel and sacks between the table and the hearth.
    staves = look.surface("staves", (0.07, 0.04, 0.025), (0.02, 0.012, 0.008), roughness=0.8, scale=5.0, bump=0.4,
                          stretch=(8, 8, 0.5))
    barrel = lathe("barrel", [(0.0, 0.0), (0.5, 0.0), (0.58, 0.6), (0.5, 1.2), (0.0, 1.2)], staves, 32,
                   (-7.4, 9.6, FLOOR))
    objs.append(barrel)
    for z in (0.15, 1.05):
        bpy.ops.mesh.primitive_torus_add(major_radius=0.53, minor_radius=0.03, location=(-7.4, 9.6, FLOOR + z))
        hoop = bpy.context.active_object
        look.assign(hoop, iron)
        objs.append(hoop)
    sack = look.surface("sack", (0.12, 0.09, 0.06), (0.05, 0.035, 0.02), roughness=1.0, scale=20.0, bump=0.3)
    objs.append(ball("sack a", (-8.6, 10.4, FLOOR + 0.45), 0.55, sack, (0.9, 0.8, 0.85), 16))
    objs.append(ball("sack b", (9.8, 11.5, FLOOR + 0.5), 0.6, sack, (1.0, 0.85, 0.85), 16))
    # Herbs drying from the beam, right of the cage.
    herb = look.surface("herbs", (0.04, 0.06, 0.02), (0.01, 0.02, 0.008), roughness=1.0, scale=25.0, bump=0.6)
    for k, x in enumerate((-11.5, -10.3, -9.0, -6.5, -5.6)):
        objs.append(cone("herb %d" % k, (x, 9.0, 5.05), (x + 0.05, 9.0, 4.2 - 0.15 * (k % 2)), 0.04, 0.22, herb, 8))
    world["furniture"] = objs


def _lanterns(world):
    """Three jack-o'-lanterns, each filling the quad the program lights it
    through: a ribbed pumpkin, its stem, its carved face glowing, a warm
    light inside that passes out through the shell to what is near."""
    skin = kitchen_look.cast_no_shadow(look.surface("pumpkin", (0.5, 0.14, 0.01), (0.2, 0.05, 0.004),
                                                    roughness=0.5, scale=6.0, bump=0.2))
    stem_mat = look.surface("stem", (0.06, 0.07, 0.02), roughness=0.8, scale=10.0, bump=0.4)
    glow = look.glow("carved", (1.0, 0.55, 0.12), 5.0)
    lanterns = []
    depths = [3.6, 8.4, 8.4]
    for n, (q, depth) in enumerate(zip(LANTERNS, depths)):
        l, t, rr, b = q
        foot = camera.EYE + camera.ray((l + rr) / 2, b) * ((depth - camera.EYE.y) / camera.ray((l + rr) / 2, b).y)
        upw = camera.units_per_world(foot)
        w = (rr - l) / upw
        rx, rz = w * 0.44, (b - t) / upw * 0.34
        centre = foot + Vector((0, 0, rz * 1.24))
        verts, faces = [], []
        seg, rings = 48, 24
        for i in range(rings + 1):
            phi = math.pi * i / rings
            for s in range(seg):
                a = 2 * math.pi * s / seg
                rib = 1 - 0.07 * abs(math.sin(4 * a)) ** 0.7
                verts.append((centre.x + rx * rib * math.sin(phi) * math.cos(a),
                              centre.y + rx * rib * math.sin(phi) * math.sin(a) * 0.9,
                              centre.z + rz * math.cos(phi) * (1 - 0.12 * math.sin(phi) ** 8)))
        for i in range(rings):
            for s in range(seg):
                a, c = i * seg + s, i * seg + (s + 1) % seg
                faces.append((a, c, c + seg, a + seg))
        body = _weld(_mesh("pumpkin %d" % n, verts, faces, skin, True))
        stem = cone("stem %d" % n, centre + Vector((0, 0, rz * 0.8)), centre + Vector((rx * 0.12, 0, rz * 1.35)),
                    rx * 0.13, rx * 0.07, stem_mat, 8)
        face = _carved_face(n, q, centre, rx, rz, glow)
        light = look.warm("lantern %d" % n, centre + Vector((0, 0, 0.05)), 70, colour=(1.0, 0.5, 0.15), radius=0.2,
                          reach=4.5)
        lanterns.append({"objects": [body, stem, face], "light": light, "quad": q})
    world["lanterns"] = lanterns


def _carved_face(n, q, centre, rx, rz, mat):
    """The face's holes as glowing pieces on the pumpkin's front, placed
    where the eye sees the pack's face shape in the quad."""
    l, t, rr, b = q
    bm = bmesh.new()
    for poly in FACE:
        vs = []
        for u, v in poly:
            d = camera.ray(l + u * (rr - l), t + v * (b - t))
            o = camera.EYE - centre
            # The ray against the pumpkin's ellipsoid (scaled to a sphere).
            sx, sy, sz = rx, rx * 0.9, rz
            od = Vector((o.x / sx, o.y / sy, o.z / sz))
            dd = Vector((d.x / sx, d.y / sy, d.z / sz))
            a, bq, c = dd.dot(dd), 2 * od.dot(dd), od.dot(od) - 1
            disc = bq * bq - 4 * a * c
            tt = (-bq - math.sqrt(max(disc, 0))) / (2 * a) if disc > 0 else (centre - camera.EYE).dot(d)
            vs.append(bm.verts.new(camera.EYE + d * (tt - 0.01)))
        bm.faces.new(vs)
    mesh = bpy.data.meshes.new("face %d" % n)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new("face %d" % n, mesh)
    bpy.context.scene.collection.objects.link(obj)
    look.assign(obj, mat)
    return obj


def background(world, out, scale):
    # 1.5 pixels a unit (the stage 1536 pixels wide): the room's light is soft,
    # and the full 2 takes more memory than a shared machine may spare.
    layer.render(out + "/bg.jpg", Frame(*BACKGROUND_WIDE, 1.5), scale,
                 shadows_of=world["head"] + world["cell"])


def witch_head(world, out, scale):
    layer.render(out + "/witch_head.png", Frame(*WITCH_HEAD, 4.0), scale, objects=world["head"], transparent=True)


def cell(world, out, scale):
    layer.render(out + "/cell.png", Frame(*CELL, 4.0), scale, objects=world["cell"], transparent=True)


def fireplace(world, out, scale):
    layer.render(out + "/fireplace.png", Frame(*FIREPLACE, 4.0), scale,
                 objects=world["fireplace"] + world["cauldron"] + [world["floor"]],
                 holdouts=world["cauldron"] + [world["floor"]], transparent=True)


def pumpkin_flash(world, out, scale):
    """The first lantern flaring at the lightning: alone, its light up."""
    lantern = world["lanterns"][0]
    lantern["light"].data.energy *= 6
    glow = bpy.data.materials["carved"].node_tree.nodes["Emission"].inputs["Strength"]
    was = glow.default_value
    glow.default_value = was * 3
    try:
        layer.render(out + "/pumpkin_flash.png", Frame(*lantern["quad"], 4.0), scale, objects=lantern["objects"],
                     transparent=True)
    finally:
        lantern["light"].data.energy /= 6
        glow.default_value = was


def cloud_mask(world, out, scale):
    """Open sky where the clouds may show: above the broken walls and beams
    and through the windows, nowhere the room stands in front."""
    f = Frame(*CLOUD_MASK_WIDE, 1.0)
    covered = layer.coverage(f, scale, objects=world["solid"])
    _write_mask(out + "/clouds_bg.png", 1 - covered, f)


def _write_mask(path, values, frame):
    """A float array (rows top first, 0..1) as the alpha of a white PNG, as
    the pack carries a mask; its colour space set before its pixels (set
    after, it blanks them)."""
    import numpy as np

    h, w = values.shape
    img = bpy.data.images.new("mask", w, h, alpha=True)
    img.colorspace_settings.name = "Non-Color"
    v = np.clip(values[::-1], 0, 1)
    img.pixels[:] = np.stack([np.ones_like(v)] * 3 + [v], axis=-1).ravel()
    img.filepath_raw = path
    img.file_format = "PNG"
    img.save()
    bpy.data.images.remove(img)
    with open(path[:-4] + ".frame", "w") as f:
        f.write("%g %g %g %g\n" % (frame.left, frame.top, frame.right, frame.bottom))


ASSETS = [("bg", background), ("clouds_bg", cloud_mask), ("witch_head", witch_head), ("cell", cell),
          ("fireplace", fireplace), ("pumpkin_flash", pumpkin_flash)]
