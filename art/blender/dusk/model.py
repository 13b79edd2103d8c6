"""Modelling helpers shared by the scenes: bevelled stones, carved
inscriptions, ground that undulates, Sapling trees."""
import math
import random

import bmesh
import bpy
from mathutils import Vector, noise


def _link(obj, collection=None):
    (collection or bpy.context.scene.collection).objects.link(obj)
    return obj


def bevel(obj, width, segments=3):
    m = obj.modifiers.new("bevel", "BEVEL")
    m.width, m.segments, m.limit_method = width, segments, "ANGLE"
    return obj


def headstone(name, width, height, depth, arch=True, seed=0):
    """A headstone standing on its base at the origin, its face towards the
    eye (-Y): a slab whose top is a round arch, edges bevelled and worn."""
    bm = bmesh.new()
    pts = []
    w2 = width / 2
    shoulder = height - (w2 if arch else 0)
    pts.append((-w2, 0))
    pts.append((w2, 0))
    pts.append((w2, shoulder))
    if arch:
        for k in range(1, 16):
            a = math.pi * k / 16
            pts.append((w2 * math.cos(a), shoulder + w2 * math.sin(a)))
    pts.append((-w2, shoulder))
    front = [bm.verts.new((x, -depth / 2, z)) for x, z in pts]
    back = [bm.verts.new((x, depth / 2, z)) for x, z in pts]
    bm.faces.new(front[::-1])
    bm.faces.new(back)
    n = len(pts)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((front[i], front[j], back[j], back[i]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    obj = _link(bpy.data.objects.new(name, mesh))
    bevel(obj, min(width, depth) * 0.12, 3)
    # Weathering: a little noise in the surface, so edges are not machined.
    tex = bpy.data.textures.new(name + " wear", "CLOUDS")
    tex.noise_scale = 0.25
    obj.modifiers.new("subdiv", "SUBSURF").levels = 2
    obj.modifiers["subdiv"].render_levels = 2
    obj.modifiers["subdiv"].subdivision_type = "SIMPLE"
    disp = obj.modifiers.new("wear", "DISPLACE")
    disp.texture, disp.strength, disp.mid_level = tex, 0.015, 0.5
    return obj


def carve(stone, text, size, z, material, depth=0.004):
    """Cuts `text` into the stone's front face, centred, its middle at
    height z: letters of `material` (dark, as a cut filled with shade and
    grime) sunk flush into the face, a child of the stone."""
    bpy.ops.object.text_add()
    t = bpy.context.active_object
    t.name = stone.name + " " + text
    t.data.body = text
    t.data.align_x, t.data.align_y = "CENTER", "CENTER"
    t.data.size = size
    t.data.extrude = depth
    t.data.bevel_depth = depth * 0.5
    t.data.materials.append(material)
    t.rotation_euler = (math.pi / 2, 0, 0)
    front = min(v.co.y for v in stone.data.vertices)
    t.parent = stone
    t.location = (0, front + depth * 0.5, z)
    return t


def cross_shape(name, height, arm, thick, depth):
    """A stone cross: an upright and an arm, bevelled."""
    bm = bmesh.new()
    for (cx, cz, sx, sz) in ((0, height / 2, thick, height), (0, height * 0.7, arm, thick)):
        geom = bmesh.ops.create_cube(bm, size=1)
        for v in geom["verts"]:
            v.co = Vector((cx + v.co.x * sx, v.co.y * depth, cz + v.co.z * sz))
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    obj = _link(bpy.data.objects.new(name, mesh))
    bevel(obj, thick * 0.15, 2)
    return obj


def terrain(name, x0, x1, y0, y1, step, height_fn):
    """A grid of ground from x0..x1 (across) and y0..y1 (away), height_fn(x, y)."""
    nx, ny = max(2, int((x1 - x0) / step)), max(2, int((y1 - y0) / step))
    verts, faces = [], []
    for j in range(ny + 1):
        for i in range(nx + 1):
            x, y = x0 + (x1 - x0) * i / nx, y0 + (y1 - y0) * j / ny
            verts.append((x, y, height_fn(x, y)))
    for j in range(ny):
        for i in range(nx):
            a = j * (nx + 1) + i
            faces.append((a, a + 1, a + nx + 2, a + nx + 1))
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    for p in mesh.polygons:
        p.use_smooth = True
    return _link(bpy.data.objects.new(name, mesh))


def fbm(x, y, octaves=4, seed=0):
    return noise.noise(Vector((x, y, seed * 7.31)), noise_basis="PERLIN_NEW") if octaves == 1 else sum(
        noise.noise(Vector((x * 2 ** k, y * 2 ** k, seed * 7.31 + k)), noise_basis="PERLIN_NEW") / 2 ** k
        for k in range(octaves))


def sapling_tree(name, seed, **params):
    """Grows a leafless tree with the Sapling add-on; returns the curve
    object, trunk base at the origin."""
    import addon_utils

    addon_utils.enable("add_curve_sapling")
    before = set(bpy.data.objects)
    bpy.ops.curve.tree_add(do_update=True, bevel=True, showLeaves=False, seed=seed, **params)
    made = [o for o in bpy.data.objects if o not in before]
    tree = next(o for o in made if o.type == "CURVE")
    tree.name = name
    for o in made:
        if o is not tree:
            bpy.data.objects.remove(o)
    return tree


def scatter(rng, count, fn):
    return [fn(rng, k) for k in range(count)]


def rng(seed):
    return random.Random(seed)
