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


def grave_field(seed, count, height_fn, material, near=9.0, far=60.0, keep_clear=lambda lx, ly: False):
    """Headstones and crosses strewn over the field from `near` to `far`
    (depth), denser far off; none where keep_clear(layout x, layout y)."""
    from . import camera

    r = random.Random(seed)
    made = []
    for k in range(count):
        depth = near + (k / count) ** 1.3 * (far - near)
        p = camera.at_depth(r.uniform(-600, 1600), 400, depth)
        p.z = height_fn(p.x, p.y) - 0.05
        lx, ly, _ = camera.to_layout(p)
        h = r.uniform(0.7, 1.3)
        if keep_clear(lx, ly):
            continue
        if r.random() < 0.3:
            g = cross_shape("field cross %d" % k, h * 1.2, h * 0.6, 0.12, 0.1)
            g.rotation_euler = (r.uniform(-0.1, 0.1), r.uniform(-0.1, 0.1), r.uniform(-0.3, 0.3))
        else:
            g = headstone("field stone %d" % k, h * 0.65, h, 0.15, r.random() < 0.7, k)
            g.rotation_euler = (r.uniform(-0.12, 0.12), 0, r.uniform(-0.3, 0.3))
        g.location = p
        g.data.materials.clear()
        g.data.materials.append(material)
        made.append(g)
    return made


def foot_shadow(name, centre, width, depth):
    """Damp, trodden earth round the foot of a stone, in the background only:
    where light never reaches under it, so it sits on the ground. centre is
    on the ground's surface."""
    from . import look

    mat = bpy.data.materials.get("trodden earth") or look.surface("trodden earth", (0.006, 0.006, 0.008),
                                                                    (0.002, 0.002, 0.003), roughness=1.0,
                                                                    scale=10.0, bump=0.3)
    bpy.ops.mesh.primitive_uv_sphere_add(radius=1, location=centre)
    patch = bpy.context.active_object
    patch.name = name
    patch.scale = (width / 2, depth / 2, 0.04)
    patch.data.materials.append(mat)
    return patch


def rng(seed):
    return random.Random(seed)


def box(name, centre, size, material=None, bevel_width=0.04, rotation=(0, 0, 0)):
    """A bevelled block: size is its full extent on X, Y and Z."""
    bpy.ops.mesh.primitive_cube_add(location=centre, rotation=rotation)
    obj = bpy.context.active_object
    obj.name = name
    obj.scale = (size[0] / 2, size[1] / 2, size[2] / 2)
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
    if bevel_width:
        bevel(obj, bevel_width, 2)
    if material:
        obj.data.materials.append(material)
    return obj


def prism(name, centre, width, depth, height, material=None, overhang=0.0):
    """A gable roof: a ridge along Y over a width x depth base at `centre`,
    its eaves reaching `overhang` out over the walls (its gable ends flush,
    so they do not hide what is on the wall below)."""
    w, d = width / 2 + overhang, depth / 2
    verts = [(-w, -d, 0), (w, -d, 0), (0, -d, height), (-w, d, 0), (w, d, 0), (0, d, height)]
    faces = [(0, 1, 2), (5, 4, 3), (0, 3, 4, 1), (1, 4, 5, 2), (0, 2, 5, 3)]
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    obj = _link(bpy.data.objects.new(name, mesh))
    obj.location = centre
    bevel(obj, 0.03, 1)
    if material:
        obj.data.materials.append(material)
    return obj


def arch_pane(name, centre, width, height, material=None):
    """A flat pointed-arch shape (a window's glass or opening) in the XZ
    plane, its foot's middle at `centre`, facing the eye."""
    w2 = width / 2
    shoulder = height - w2 * 1.612  # the arcs below rise 1.612 half-widths
    pts = [(-w2, 0), (w2, 0), (w2, shoulder)]
    # Two arcs meeting at the point, each centred towards the far side.
    r = width * 0.9
    top = shoulder + math.sqrt(max(r * r - (r - w2) ** 2, 0))
    for k in range(1, 9):
        t = k / 9
        x = w2 - t * w2
        z = shoulder + math.sqrt(max(r * r - (x + r - w2) ** 2, 0))
        pts.append((x, min(z, top)))
    pts.append((0, top))
    for k in range(8, 0, -1):
        t = k / 9
        x = -(w2 - t * w2)
        z = shoulder + math.sqrt(max(r * r - (-x + r - w2) ** 2, 0))
        pts.append((x, min(z, top)))
    pts.append((-w2, shoulder))
    verts = [(x, 0, z) for x, z in pts]
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], [list(range(len(verts)))])
    obj = _link(bpy.data.objects.new(name, mesh))
    obj.location = centre
    if material:
        obj.data.materials.append(material)
    return obj
