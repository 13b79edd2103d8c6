"""The exit creatures: busts that swell from the middle of the screen under
the red veil of the exit, each filling its square. Modelled and lit to read
by value alone: a strong key, a cold moon rim from behind, deep shadow
between, and eyes that glow.

World units: the square is about 3.15 across at the figure (portrait.py);
X right, Y away from the viewer, Z up; every figure faces -Y.
"""
import math
import random

import bmesh
import bpy
from mathutils import Vector

from dusk import look, portrait

FOLDER = "Exit"

MOON = (0.55, 0.68, 1.0)
FIRE = (1.0, 0.45, 0.12)


# Materials ---------------------------------------------------------------

def _principled(name, colour, roughness=0.5, metallic=0.0, specular=0.5, sheen=0.0, coat=0.0, bump=0.0,
                bump_scale=20.0, dark=None, noise_scale=3.0):
    """A material whose colour drifts towards `dark` in soft patches, with a
    fine bump (pores, grain, weave) of `bump` strength."""
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nt = mat.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Specular"].default_value = specular
    bsdf.inputs["Sheen"].default_value = sheen
    bsdf.inputs["Clearcoat"].default_value = coat
    coords = nt.nodes.new("ShaderNodeTexCoord")
    patches = nt.nodes.new("ShaderNodeTexNoise")
    patches.inputs["Scale"].default_value = noise_scale
    patches.inputs["Detail"].default_value = 4
    nt.links.new(coords.outputs["Object"], patches.inputs["Vector"])
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].position = 0.35
    ramp.color_ramp.elements[1].position = 0.7
    ramp.color_ramp.elements[0].color = (*(dark or [c * 0.55 for c in colour]), 1)
    ramp.color_ramp.elements[1].color = (*colour, 1)
    nt.links.new(patches.outputs["Fac"], ramp.inputs["Fac"])
    nt.links.new(ramp.outputs["Color"], bsdf.inputs["Base Color"])
    if bump > 0:
        fine = nt.nodes.new("ShaderNodeTexNoise")
        fine.inputs["Scale"].default_value = bump_scale
        fine.inputs["Detail"].default_value = 8
        nt.links.new(coords.outputs["Object"], fine.inputs["Vector"])
        b = nt.nodes.new("ShaderNodeBump")
        b.inputs["Strength"].default_value = bump
        b.inputs["Distance"].default_value = 0.02
        nt.links.new(fine.outputs["Fac"], b.inputs["Height"])
        nt.links.new(b.outputs["Normal"], bsdf.inputs["Normal"])
    return mat


def _glow(name, colour, strength):
    return look.glow(name, colour, strength)


# Shapes --------------------------------------------------------------------

GROW = 1.45


def _blob(name, coll, parts, material, resolution=0.03):
    """An organic form from metaball parts: (kind, centre, size or radius,
    negative, rotation euler). One family per name, so forms do not merge.
    Sizes are where the surface lies: a metaball's field reaches past it, so
    each element is made GROW times larger for the threshold's surface to
    fall there."""
    mb = bpy.data.metaballs.new(name)
    mb.resolution = resolution * 2
    mb.render_resolution = resolution
    mb.threshold = 0.3
    for p in parts:
        kind, co, size = p[0], p[1], p[2]
        neg = len(p) > 3 and p[3]
        rot = p[4] if len(p) > 4 else None
        e = mb.elements.new()
        e.co = co
        if kind == "ball":
            e.type = "BALL"
            e.radius = size * GROW
        else:
            e.type = "ELLIPSOID"
            e.radius = GROW
            e.size_x, e.size_y, e.size_z = size
        e.use_negative = bool(neg)
        e.stiffness = 2.0
        if rot:
            from mathutils import Euler
            e.rotation = Euler(rot).to_quaternion()
    obj = bpy.data.objects.new(name, mb)
    coll.objects.link(obj)
    mb.materials.append(material)
    return obj


def _mesh(name, coll, verts, faces, material, smooth=True, subdiv=0, solidify=0.0):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    mesh.update()
    if smooth:
        for poly in mesh.polygons:
            poly.use_smooth = True
    obj = bpy.data.objects.new(name, mesh)
    coll.objects.link(obj)
    obj.data.materials.append(material)
    if solidify:
        m = obj.modifiers.new("thick", "SOLIDIFY")
        m.thickness = solidify
    if subdiv:
        m = obj.modifiers.new("smooth", "SUBSURF")
        m.levels = m.render_levels = subdiv
    return obj


def _grid(fn, nu, nv):
    """A sheet over (u, v) in [0, 1]^2: fn(u, v) gives the point."""
    verts = [fn(i / nu, j / nv) for j in range(nv + 1) for i in range(nu + 1)]
    faces = [(j * (nu + 1) + i, j * (nu + 1) + i + 1, (j + 1) * (nu + 1) + i + 1, (j + 1) * (nu + 1) + i)
             for j in range(nv) for i in range(nu)]
    return verts, faces


def _sphere(name, coll, location, radius, material, scale=(1, 1, 1)):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=24, v_segments=16, radius=radius)
    bm.to_mesh(mesh)
    bm.free()
    for poly in mesh.polygons:
        poly.use_smooth = True
    obj = bpy.data.objects.new(name, mesh)
    obj.location = location
    obj.scale = scale
    coll.objects.link(obj)
    obj.data.materials.append(material)
    return obj


def _tube(name, coll, points, radius, material, taper=(1.0, 1.0), bevel=8):
    """A tapering tube along points (a bone, a strand of hair, a rim)."""
    cu = bpy.data.curves.new(name, "CURVE")
    cu.dimensions = "3D"
    cu.bevel_depth = radius
    cu.bevel_resolution = bevel // 4
    cu.use_fill_caps = True
    sp = cu.splines.new("NURBS")
    sp.points.add(len(points) - 1)
    for k, p in enumerate(points):
        t = k / max(1, len(points) - 1)
        sp.points[k].co = (*p, 1)
        sp.points[k].radius = taper[0] + (taper[1] - taper[0]) * t
    sp.use_endpoint_u = True
    sp.order_u = min(4, len(points))
    obj = bpy.data.objects.new(name, cu)
    coll.objects.link(obj)
    cu.materials.append(material)
    return obj


def _eyes(coll, name, centres, radius, colour, strength=6.0, pupil=True):
    """Glowing eyes: a hot sphere in each socket, a dark slit pupil in front."""
    glow = _glow(name + " glow", colour, strength)
    black = _principled(name + " pupil", (0.005, 0.004, 0.004), roughness=0.2)
    for k, c in enumerate(centres):
        _sphere("%s eye %d" % (name, k), coll, c, radius, glow)
        if pupil:
            _sphere("%s pupil %d" % (name, k), coll, (c[0], c[1] - radius * 0.9, c[2]), radius * 0.55, black,
                    scale=(0.35, 0.3, 1.0))


def _rig(coll, name, key, key_colour, key_energy, rim=(2.5, 5.0, 3.0), rim_energy=900.0, fill=None):
    """Key light in front, the moon's rim from behind, a faint fill."""
    portrait.light(coll, name + " key", "AREA", key, key_energy, key_colour, size=1.2)
    portrait.light(coll, name + " rim", "SPOT", rim, rim_energy, MOON, size=0.3)
    rim2 = (-rim[0], rim[1], rim[2] * 0.8)
    portrait.light(coll, name + " rim2", "SPOT", rim2, rim_energy * 0.6, MOON, size=0.3)
    if fill:
        portrait.light(coll, name + " fill", "AREA", fill[0], fill[1], fill[2], size=3.0)


# The figures ---------------------------------------------------------------

def _skull(coll):
    bone = _principled("bone", (0.62, 0.55, 0.4), roughness=0.55, dark=(0.3, 0.24, 0.15), bump=0.35,
                       bump_scale=28, noise_scale=4)
    parts = [
        ("ellipsoid", (0, 0.05, 0.45), (0.95, 1.05, 0.95)),          # the crown
        ("ellipsoid", (0, -0.25, -0.25), (0.78, 0.75, 0.6)),         # the face
        ("ball", (0.5, -0.5, -0.3), 0.34), ("ball", (-0.5, -0.5, -0.3), 0.34),   # cheekbones
        ("ellipsoid", (0, -0.42, -0.82), (0.52, 0.5, 0.32)),         # the upper jaw
        ("ellipsoid", (0, -0.3, -1.12), (0.5, 0.45, 0.22)),          # the lower jaw
        ("ellipsoid", (0.35, -0.95, -0.05), (0.27, 0.35, 0.25), True),   # sockets
        ("ellipsoid", (-0.35, -0.95, -0.05), (0.27, 0.35, 0.25), True),
        ("ellipsoid", (0, -1.0, -0.5), (0.1, 0.3, 0.15), True, (0, 0, 0)),   # the nose
        ("ellipsoid", (0.7, -0.2, -0.35), (0.15, 0.45, 0.3), True),  # temples
        ("ellipsoid", (-0.7, -0.2, -0.35), (0.15, 0.45, 0.3), True),
    ]
    s = _blob("skull", coll, parts, bone)
    teeth = _principled("teeth", (0.7, 0.63, 0.45), roughness=0.35, dark=(0.4, 0.32, 0.2))
    rnd = random.Random(3)
    for row, z in ((0, -0.9), (1, -1.05)):
        for k in range(8):
            a = (k - 3.5) * 0.14
            x, y = 0.5 * math.sin(a), -0.82 + 0.5 * (1 - math.cos(a))
            h = 0.14 + rnd.uniform(-0.02, 0.02)
            bpy.ops.mesh.primitive_cube_add(size=1, location=(x, y, z + (h / 2 if row else -h / 2) * 0.6))
            t = bpy.context.active_object
            t.name = "tooth %d %d" % (row, k)
            t.scale = (0.062, 0.06, h)
            t.rotation_euler = (rnd.uniform(-0.08, 0.08), 0, a + rnd.uniform(-0.1, 0.1))
            m = t.modifiers.new("round", "BEVEL")
            m.width, m.segments = 0.02, 3
            t.data.materials.append(teeth)
            portrait.put(t, coll)
    # A crack down the crown, dark in the bone.
    crack = _principled("crack", (0.02, 0.015, 0.01), roughness=0.9)
    pts = [(0.25, -0.9, 1.05), (0.3, -0.88, 0.85), (0.22, -0.93, 0.68), (0.3, -0.96, 0.5)]
    _tube("crack", coll, pts, 0.012, crack, taper=(1.0, 0.3))
    _eyes(coll, "skull", [(0.34, -0.75, -0.05), (-0.34, -0.75, -0.05)], 0.09, (0.4, 1.0, 0.35), 8.0, pupil=False)
    # The key from high on one side: the far cheek, the sockets and under the
    # jaw fall into deep shadow.
    _rig(coll, "skull", (-3.8, -3.2, 3.0), (1.0, 0.92, 0.8), 800.0)
    return s


def _witch(coll):
    skin = _principled("witch skin", (0.16, 0.36, 0.09), roughness=0.55, dark=(0.06, 0.16, 0.035), bump=0.5,
                       bump_scale=22, noise_scale=3)
    parts = [
        ("ellipsoid", (0, 0, 0.05), (0.78, 0.82, 0.98)),
        ("ellipsoid", (0.05, -0.35, -0.72), (0.4, 0.4, 0.34)),      # the jaw
        ("ball", (0.12, -0.62, -0.98), 0.2),                         # the chin, jutting
        ("ball", (0.4, -0.55, -0.15), 0.3), ("ball", (-0.4, -0.55, -0.15), 0.3),   # cheeks
        ("ellipsoid", (0, -0.72, 0.35), (0.55, 0.18, 0.1)),          # the brow
        ("ball", (0.0, -0.86, 0.05), 0.16),                          # the nose: bridge,
        ("ball", (0.06, -1.05, -0.12), 0.15),                        # long,
        ("ball", (0.13, -1.25, -0.28), 0.13),                        # hooked
        ("ball", (0.17, -1.32, -0.42), 0.14),                        # to a bulb
        ("ball", (-0.06, -1.16, -0.08), 0.055),                      # a wart
        ("ellipsoid", (0.3, -0.78, 0.15), (0.16, 0.2, 0.1), True),   # sockets
        ("ellipsoid", (-0.3, -0.78, 0.15), (0.16, 0.2, 0.1), True),
        ("ellipsoid", (0.05, -0.85, -0.52), (0.34, 0.25, 0.07), True, (0, -0.08, 0)),   # the grin
    ]
    head = _blob("witch", coll, parts, skin)
    _eyes(coll, "witch", [(0.3, -0.72, 0.14), (-0.3, -0.72, 0.14)], 0.085, (1.0, 0.8, 0.1), 7.0)
    teeth = _principled("witch teeth", (0.5, 0.42, 0.18), roughness=0.4)
    for k, x in enumerate((-0.14, 0.02, 0.2)):
        bpy.ops.mesh.primitive_cone_add(vertices=8, radius1=0.04, radius2=0.01, depth=0.1,
                                        location=(x, -0.88, -0.49 - 0.02 * k), rotation=(math.pi, 0, 0))
        t = bpy.context.active_object
        t.name = "witch tooth %d" % k
        t.data.materials.append(teeth)
        portrait.put(t, coll)
    # The hat: a tall cone bent over at its tip, a wide brim, a band and buckle.
    felt = _principled("felt", (0.05, 0.025, 0.07), roughness=0.85, sheen=0.6, bump=0.3, bump_scale=60,
                       dark=(0.02, 0.01, 0.03))
    bpy.ops.mesh.primitive_cone_add(vertices=64, radius1=0.82, radius2=0.03, depth=1.7, end_fill_type="NOTHING",
                                    location=(0, 0.1, 1.55))
    cone = bpy.context.active_object
    cone.name = "hat"
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.subdivide(number_cuts=14)
    bpy.ops.object.mode_set(mode="OBJECT")
    for v in cone.data.vertices:
        t = max(0.0, (v.co.z + 0.85) / 1.7)
        v.co.x += 0.7 * t ** 2.5
        v.co.z -= 0.35 * t ** 3
        v.co.x += 0.03 * math.sin(v.co.z * 9 + v.co.y * 5)
    for poly in cone.data.polygons:
        poly.use_smooth = True
    cone.rotation_euler = (0.1, -0.12, 0)
    cone.data.materials.append(felt)
    m = cone.modifiers.new("thick", "SOLIDIFY")
    m.thickness = 0.03
    portrait.put(cone, coll)

    def brim(u, v):
        a = u * 2 * math.pi
        r = 0.75 + 0.7 * v
        droop = -0.15 * v * v * (1 + 0.5 * math.sin(3 * a + 1))
        return (r * math.cos(a), 0.1 + r * math.sin(a) * 0.95, 0.72 + droop + 0.05 * math.sin(2 * a))

    verts, faces = _grid(brim, 72, 6)
    b = _mesh("brim", coll, verts, faces, felt, subdiv=1, solidify=0.035)
    b.rotation_euler = (0.14, -0.1, 0)
    band = _principled("band", (0.3, 0.05, 0.35), roughness=0.4, sheen=0.5)
    bpy.ops.mesh.primitive_cylinder_add(vertices=64, radius=0.8, depth=0.16, location=(0, 0.1, 0.84),
                                        end_fill_type="NOTHING")
    bd = bpy.context.active_object
    bd.name = "band"
    bd.rotation_euler = (0.12, -0.11, 0)
    bd.data.materials.append(band)
    m = bd.modifiers.new("thick", "SOLIDIFY")
    m.thickness = 0.02
    portrait.put(bd, coll)
    gold = _principled("buckle", (0.9, 0.65, 0.25), roughness=0.25, metallic=1.0)
    bpy.ops.mesh.primitive_torus_add(major_radius=0.11, minor_radius=0.02, major_segments=4, minor_segments=8,
                                     location=(0.02, -0.74, 0.88), rotation=(math.pi / 2, math.pi / 4, 0))
    bk = bpy.context.active_object
    bk.name = "buckle"
    bk.data.materials.append(gold)
    portrait.put(bk, coll)
    # Wild grey hair from under the brim, strand by strand.
    hair = _principled("witch hair", (0.42, 0.42, 0.45), roughness=0.45, sheen=0.3, dark=(0.2, 0.2, 0.24))
    rnd = random.Random(7)
    for k in range(140):
        side = 1 if k % 2 else -1
        a = rnd.uniform(0.15, 1.35)
        x0, y0, z0 = side * 0.72 * math.cos(a) * 1.02, -0.55 * math.sin(a) + 0.35, 0.62
        pts = [(x0, y0, z0)]
        x, y, z = x0, y0, z0
        for s in range(5):
            x += side * rnd.uniform(0.08, 0.2)
            y += rnd.uniform(-0.05, 0.08)
            z -= rnd.uniform(0.18, 0.32)
            pts.append((x + rnd.uniform(-0.06, 0.06), y, z))
        _tube("strand %d" % k, coll, pts, rnd.uniform(0.007, 0.013), hair, taper=(1.0, 0.2), bevel=4)
    # Shoulders under a dark shawl, so the bust sits on something.
    shawl = _principled("shawl", (0.03, 0.02, 0.045), roughness=0.9, sheen=0.8, bump=0.4, bump_scale=80)

    def drape(u, v):
        a = (u - 0.5) * 2.6
        r = 0.55 + 1.1 * v
        return (r * math.sin(a), 0.1 - 0.5 * r * math.cos(a) + 0.06 * math.sin(u * 40) * v,
                -0.95 - 0.85 * v + 0.08 * math.cos(u * 40) * v)

    verts, faces = _grid(drape, 64, 8)
    _mesh("shawl", coll, verts, faces, shawl, subdiv=1, solidify=0.03)
    # Firelight from below right, as in her kitchen; the moon behind.
    _rig(coll, "witch", (2.8, -3.5, -1.2), FIRE, 650.0, fill=((-3, -4, 2), 75.0, MOON))
    return head


def _vampire(coll):
    skin = _principled("vampire skin", (0.62, 0.6, 0.62), roughness=0.4, dark=(0.38, 0.34, 0.4), bump=0.15,
                       bump_scale=30, noise_scale=2)
    parts = [
        ("ellipsoid", (0, 0, 0.1), (0.68, 0.76, 0.98)),
        ("ellipsoid", (0, -0.35, -0.6), (0.42, 0.42, 0.45)),         # the jaw, lean
        ("ball", (0, -0.58, -0.98), 0.16),                           # the chin, pointed
        ("ball", (0.38, -0.58, -0.05), 0.22), ("ball", (-0.38, -0.58, -0.05), 0.22),   # high cheekbones
        ("ellipsoid", (0.4, -0.45, -0.45), (0.18, 0.3, 0.3), True),  # hollow cheeks
        ("ellipsoid", (-0.4, -0.45, -0.45), (0.18, 0.3, 0.3), True),
        ("ellipsoid", (0, -0.7, 0.36), (0.5, 0.16, 0.1)),            # the brow
        ("ellipsoid", (0, -0.86, -0.1), (0.08, 0.18, 0.26), False, (0.25, 0, 0)),   # the nose
        ("ellipsoid", (0.28, -0.76, 0.18), (0.15, 0.2, 0.09), True),  # sockets
        ("ellipsoid", (-0.28, -0.76, 0.18), (0.15, 0.2, 0.09), True),
        ("ellipsoid", (0, -0.8, -0.5), (0.24, 0.2, 0.04), True),     # the mouth
        ("ellipsoid", (0.7, -0.05, 0.2), (0.06, 0.16, 0.42), False, (0, 0.35, 0)),   # pointed ears
        ("ellipsoid", (-0.7, -0.05, 0.2), (0.06, 0.16, 0.42), False, (0, -0.35, 0)),
    ]
    head = _blob("vampire", coll, parts, skin)
    hair = _principled("vampire hair", (0.02, 0.02, 0.03), roughness=0.22, specular=0.8, dark=(0.005, 0.005, 0.01))
    hparts = [
        ("ellipsoid", (0, 0.12, 0.42), (0.74, 0.82, 0.82)),
        ("ellipsoid", (0, -0.95, 0.05), (0.95, 0.6, 0.55), True),    # the face shows through
        ("ellipsoid", (0.55, -0.75, 0.52), (0.32, 0.4, 0.2), True),  # the peak between
        ("ellipsoid", (-0.55, -0.75, 0.52), (0.32, 0.4, 0.2), True),
    ]
    _blob("vampirehair", coll, hparts, hair, resolution=0.025)
    _eyes(coll, "vampire", [(0.28, -0.72, 0.17), (-0.28, -0.72, 0.17)], 0.075, (1.0, 0.08, 0.04), 9.0)
    fang = _principled("fang", (0.8, 0.78, 0.72), roughness=0.2)
    for x in (0.12, -0.12):
        bpy.ops.mesh.primitive_cone_add(vertices=12, radius1=0.035, radius2=0.002, depth=0.16,
                                        location=(x, -0.86, -0.58), rotation=(math.pi, 0, 0))
        f = bpy.context.active_object
        f.name = "fang %g" % x
        f.data.materials.append(fang)
        portrait.put(f, coll)
    lips = _principled("lips", (0.25, 0.04, 0.06), roughness=0.3)
    _tube("lip", coll, [(-0.22, -0.83, -0.5), (0, -0.88, -0.52), (0.22, -0.83, -0.5)], 0.02, lips)
    # The cape's collar: cloth standing tall behind the head, black outside,
    # red satin within, in soft folds that flare towards the top.
    black = _principled("cape", (0.015, 0.012, 0.02), roughness=0.35, sheen=1.0, specular=0.6, bump=0.1,
                        bump_scale=90)
    satin = _principled("satin", (0.4, 0.01, 0.03), roughness=0.22, sheen=0.8, specular=0.7,
                        dark=(0.18, 0.0, 0.01))

    def collar(inner):
        def fn(u, v):
            a = math.radians(-120 + 240 * u)
            folds = 0.06 * math.sin(a * 7 + 0.5) * (0.3 + v) + 0.025 * math.sin(a * 17) * v
            r = (0.72 + 0.85 * v ** 1.6) * (1 + folds) - (0.018 if inner else 0)
            z = -1.05 + 2.2 * v - 0.35 * (1 - math.cos(a)) * v
            # The collar's top edge curls outward like starched cloth.
            roll = 0.12 * v ** 4
            return (r * math.sin(a), 0.1 + (r + roll) * math.cos(a) * 0.75 + 0.25, z)
        return fn

    for inner, mat in ((False, black), (True, satin)):
        verts, faces = _grid(collar(inner), 96, 24)
        if not inner:
            faces = [f[::-1] for f in faces]
        _mesh("collar %s" % inner, coll, verts, faces, mat, subdiv=1)

    def cape(u, v):
        a = (u - 0.5) * 3.0
        r = 0.5 + 1.3 * v
        return (r * math.sin(a), 0.15 - 0.45 * r * math.cos(a) + 0.05 * math.sin(u * 30) * v,
                -1.0 - 0.9 * v + 0.06 * math.cos(u * 30) * v)

    verts, faces = _grid(cape, 64, 8)
    _mesh("cape", coll, verts, faces, black, subdiv=1, solidify=0.02)
    gem = _glow("brooch", (0.9, 0.05, 0.05), 2.0)
    _sphere("brooch", coll, (0, -0.75, -1.4), 0.055, gem, scale=(1, 0.6, 1.3))
    _rig(coll, "vampire", (-2.2, -4.2, 2.8), (0.75, 0.8, 1.0), 800.0, fill=((3, -3, -2), 50.0, (1.0, 0.2, 0.25)))
    return head


def _mask(coll):
    lacquer = _principled("lacquer", (0.22, 0.04, 0.35), roughness=0.18, coat=1.0, dark=(0.1, 0.01, 0.18))
    gilt = _principled("gilt", (1.0, 0.72, 0.3), roughness=0.22, metallic=1.0, dark=(0.6, 0.35, 0.1))

    def outline(u):
        """The mask's top and bottom at u (0 left .. 1 right)."""
        s = abs(u - 0.5) * 2
        top = 0.42 + 0.55 * s ** 2.2 - 0.08 * math.cos(s * math.pi)
        bottom = -0.38 + 0.18 * s ** 2 - 0.1 * math.exp(-((u - 0.5) * 8) ** 2)
        return bottom, top

    def face(u, v):
        a = (u - 0.5) * 2.5
        b, t = outline(u)
        z = b + (t - b) * v
        # A face's curve: round across, the nose ridge standing out.
        ridge = 0.16 * math.exp(-((u - 0.5) * 9) ** 2) * (1 - v)
        r = 1.0 + ridge - 0.08 * (z - 0.1) ** 2
        return (1.05 * r * math.sin(a), -r * math.cos(a) * 0.9, z)

    verts, faces = _grid(face, 80, 30)
    m = _mesh("mask", coll, verts, faces, lacquer, subdiv=2, solidify=0.05)
    # The eye holes, cut through.
    for x in (0.36, -0.36):
        bpy.ops.mesh.primitive_uv_sphere_add(radius=1, location=(x, -0.9, 0.08))
        hole = bpy.context.active_object
        hole.scale = (0.22, 0.5, 0.12)
        hole.rotation_euler = (0, 0.3 if x > 0 else -0.3, 0)
        hole.hide_render = True
        cut = m.modifiers.new("hole", "BOOLEAN")
        cut.object = hole
        cut.operation = "DIFFERENCE"
        portrait.put(hole, coll)
    # Gilt rims round the edge and the eyes, and a filigree curl on each cheek.
    rim = []
    for k in range(41):
        u = k / 40
        rim.append(face(u, 1.0))
    for k in range(40, -1, -1):
        rim.append(face(k / 40, 0.0))
    rim.append(rim[0])
    _tube("rim", coll, [(x, y - 0.04, z) for x, y, z in rim], 0.035, gilt)
    for side in (1, -1):
        ring = []
        for k in range(25):
            a = 2 * math.pi * k / 24
            ring.append((side * 0.36 + 0.23 * math.cos(a), -0.97 - 0.05 * abs(math.cos(a)), 0.08 + 0.13 * math.sin(a)))
        _tube("eye rim %d" % side, coll, ring, 0.025, gilt)
        curl = []
        for k in range(30):
            t = k / 29
            a = t * 3.5 * math.pi
            rr = 0.16 * (1 - t * 0.8)
            curl.append((side * (0.5 + rr * math.cos(a)), -0.92 + 0.05 * t, -0.2 + rr * math.sin(a)))
        _tube("curl %d" % side, coll, curl, 0.012, gilt, taper=(1.0, 0.4))
    gems = _glow("gem", (1.0, 0.15, 0.35), 1.5)
    _sphere("gem", coll, (0, -1.1, 0.38), 0.07, gems)
    for side in (1, -1):
        _sphere("gem %d" % side, coll, (side * 0.98, -0.55, 0.88), 0.06, gems)
    # A plume of feathers rising behind from the brow.
    feather = _principled("feather", (0.05, 0.2, 0.18), roughness=0.5, sheen=1.0, dark=(0.02, 0.05, 0.08),
                          bump=0.5, bump_scale=120)
    for k in range(9):
        a = (k - 4) * 0.2
        length = 1.35 - 0.08 * abs(k - 4)

        def plume(u, v, a=a, length=length):
            along = v * length
            w = 0.16 * math.sin(math.pi * min(1.0, v * 1.15)) * (u - 0.5) * 2
            bend = 0.25 * v * v
            x = math.sin(a) * along + math.cos(a) * w + math.sin(a) * bend
            z = 0.45 + math.cos(a) * along - math.sin(a) * w
            return (x, -0.45 + 0.25 * v + 0.04 * math.sin(u * 20), z)

        verts, faces = _grid(plume, 6, 12)
        _mesh("feather %d" % k, coll, verts, faces, feather, subdiv=1)
    # Behind the eye holes, amber eyes.
    _eyes(coll, "mask", [(0.36, -0.75, 0.08), (-0.36, -0.75, 0.08)], 0.09, (1.0, 0.6, 0.1), 7.0)
    shade = _principled("behind", (0.01, 0.005, 0.01), roughness=0.9)
    bpy.ops.mesh.primitive_uv_sphere_add(radius=0.9, location=(0, 0.15, 0.0))
    inside = bpy.context.active_object
    inside.scale = (1.0, 0.75, 0.7)
    inside.data.materials.append(shade)
    portrait.put(inside, coll)
    _rig(coll, "mask", (-2.6, -4.2, 2.2), (1.0, 0.9, 0.8), 800.0, fill=((3, -4, -1), 60.0, MOON))
    return m


def _bat(coll):
    fur = _principled("bat fur", (0.17, 0.1, 0.07), roughness=0.85, sheen=1.0, dark=(0.015, 0.01, 0.012), bump=0.6,
                      bump_scale=90)
    parts = [
        ("ellipsoid", (0, 0.1, -0.5), (0.56, 0.42, 0.66)),           # the body
        ("ball", (0, -0.05, 0.3), 0.46),                             # the head
        ("ball", (0.2, -0.3, 0.05), 0.16), ("ball", (-0.2, -0.3, 0.05), 0.16),   # jowls
        ("ellipsoid", (0, -0.38, 0.18), (0.2, 0.2, 0.15)),           # the snout
        ("ellipsoid", (0.36, 0.0, 0.72), (0.16, 0.05, 0.3), False, (0, 0.6, 0)),   # ears, pricked
        ("ellipsoid", (-0.36, 0.0, 0.72), (0.16, 0.05, 0.3), False, (0, -0.6, 0)),
        ("ellipsoid", (0.16, -0.38, 0.36), (0.1, 0.1, 0.07), True),  # sockets
        ("ellipsoid", (-0.16, -0.38, 0.36), (0.1, 0.1, 0.07), True),
        ("ellipsoid", (0, -0.55, 0.1), (0.14, 0.12, 0.04), True),    # the mouth
    ]
    body = _blob("bigbat", coll, parts, fur)
    _eyes(coll, "bat", [(0.16, -0.33, 0.36), (-0.16, -0.33, 0.36)], 0.06, (1.0, 0.15, 0.05), 9.0, pupil=False)
    fang = _principled("bat fang", (0.85, 0.82, 0.75), roughness=0.2)
    for x in (0.07, -0.07):
        bpy.ops.mesh.primitive_cone_add(vertices=10, radius1=0.025, radius2=0.002, depth=0.1,
                                        location=(x, -0.55, 0.05), rotation=(math.pi, 0, 0))
        f = bpy.context.active_object
        f.name = "bat fang %g" % x
        f.data.materials.append(fang)
        portrait.put(f, coll)
    # Wings: leathery membranes between finger bones, the trailing edge
    # scalloped between the finger ends.
    skin = _principled("membrane", (0.07, 0.035, 0.04), roughness=0.55, sheen=0.4, dark=(0.02, 0.008, 0.012),
                       bump=0.25, bump_scale=40, noise_scale=5)
    bonemat = _principled("wing bone", (0.05, 0.035, 0.035), roughness=0.6)
    for side in (1, -1):
        shoulder = Vector((side * 0.35, 0.1, 0.2))
        elbow = Vector((side * 0.8, 0.25, 0.6))
        wrist = Vector((side * 1.15, 0.3, 0.85))
        tips = [Vector((side * 1.62, 0.35, 0.95)), Vector((side * 1.65, 0.35, 0.2)),
                Vector((side * 1.45, 0.3, -0.55)), Vector((side * 1.0, 0.25, -1.05)), Vector((side * 0.35, 0.15, -1.0))]
        _tube("arm %d" % side, coll, [shoulder, (shoulder + elbow) / 2 + Vector((0, 0, 0.05)), elbow], 0.05,
              bonemat, taper=(1.0, 0.7))
        _tube("forearm %d" % side, coll, [elbow, wrist], 0.035, bonemat, taper=(1.0, 0.7))
        for k, tip in enumerate(tips[:4]):
            mid = wrist + (tip - wrist) * 0.5 + Vector((0, -0.05, 0.05))
            _tube("finger %d %d" % (side, k), coll, [wrist, mid, tip], 0.02, bonemat, taper=(1.0, 0.25))
        # The membrane: a fan from the arm out to the trailing edge.
        ring = [shoulder, elbow, wrist]
        edge = []
        for k in range(len(tips) - 1):
            a, b = tips[k], tips[k + 1]
            for s in range(8):
                t = s / 8
                p = a + (b - a) * t
                # Scallops: the edge curves in between the finger ends.
                centre = (wrist + shoulder) / 2
                inward = (centre - p)
                inward.y = 0
                p = p + inward.normalized() * (0.22 * math.sin(math.pi * t))
                edge.append(p)
        edge.append(tips[-1])
        # A fan from inside the wing round its whole outline: arm, then edge.
        outline = ring + edge
        hub = (shoulder + wrist) / 2 + Vector((0, 0.02, -0.45))
        verts = [tuple(hub)] + [tuple(v) for v in outline]
        faces = []
        for k in range(1, len(outline)):
            faces.append((0, k, k + 1) if side < 0 else (0, k + 1, k))
        faces.append((0, len(outline), 1) if side < 0 else (0, 1, len(outline)))
        w = _mesh("wing %d" % side, coll, verts, faces, skin, smooth=True)
        w.modifiers.new("fine", "SUBSURF").levels = 2
        w.modifiers["fine"].render_levels = 2
        w.modifiers["fine"].subdivision_type = "SIMPLE"
    _rig(coll, "bat", (-2.5, -4.0, 2.5), (0.8, 0.85, 1.0), 1500.0, rim=(0.0, 5.0, 1.0), rim_energy=2000.0)
    return body


FIGURES = [("witch", _witch), ("skull", _skull), ("vampire", _vampire), ("mask", _mask), ("bat_full", _bat)]


def build():
    look.night(fog=0.0, stars=0.0, ambient=0.12)
    world = {}
    for name, make in FIGURES:
        coll = portrait.collection(name)
        make(coll)
        world[name] = coll
    return world


# How far the camera stands from each, so it fills its square.
DISTANCE = {"skull": 5.9, "mask": 5.6, "bat_full": 7.6}


def _asset(name):
    def render(world, out, scale):
        portrait.render(out + "/" + name + ".png", world[name], scale, distance=DISTANCE.get(name, 7.0))
    render.__name__ = name
    return render


ASSETS = [(name, _asset(name)) for name, _ in FIGURES]
