"""Materials, lights and the night around a scene.

Materials are node trees made by code: a base colour broken by noise,
roughness and a bump, so modelled forms catch the moon's rim light.
Colours are linear (Blender's scene-referred), not sRGB.
"""
import math

import bpy
from mathutils import Vector

from . import camera


def _nodes(mat):
    mat.use_nodes = True
    nt = mat.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    return nt


def _link(nt, a, out, b, inp):
    nt.links.new(a.outputs[out], b.inputs[inp])


def surface(name, colour, dark=None, roughness=0.8, scale=4.0, bump=0.3, detail=6.0, stretch=(1, 1, 1),
            emission=None, emission_strength=0.0, specular=0.3):
    """A rough surface: `colour` broken towards `dark` by noise at `scale`
    (per world unit), bumped by the same noise; `stretch` scales the noise's
    coordinates per axis (bark runs along its branch)."""
    mat = bpy.data.materials.new(name)
    nt = _nodes(mat)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    coords = nt.nodes.new("ShaderNodeTexCoord")
    mapping = nt.nodes.new("ShaderNodeMapping")
    mapping.inputs["Scale"].default_value = stretch
    _link(nt, coords, "Object", mapping, "Vector")
    noise = nt.nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = scale
    noise.inputs["Detail"].default_value = detail
    noise.inputs["Roughness"].default_value = 0.6
    _link(nt, mapping, "Vector", noise, "Vector")
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].position = 0.3
    ramp.color_ramp.elements[1].position = 0.75
    ramp.color_ramp.elements[0].color = (*(dark or [c * 0.45 for c in colour]), 1)
    ramp.color_ramp.elements[1].color = (*colour, 1)
    _link(nt, noise, "Fac", ramp, "Fac")
    _link(nt, ramp, "Color", bsdf, "Base Color")
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Specular"].default_value = specular
    if bump > 0:
        bmp = nt.nodes.new("ShaderNodeBump")
        bmp.inputs["Strength"].default_value = bump
        bmp.inputs["Distance"].default_value = 0.05
        _link(nt, noise, "Fac", bmp, "Height")
        _link(nt, bmp, "Normal", bsdf, "Normal")
    if emission:
        bsdf.inputs["Emission"].default_value = (*emission, 1)
        bsdf.inputs["Emission Strength"].default_value = emission_strength
    _link(nt, bsdf, "BSDF", out, "Surface")
    return mat


def glow(name, colour, strength):
    """Light itself: a window's glass lit from inside, a flame."""
    mat = bpy.data.materials.new(name)
    nt = _nodes(mat)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    em = nt.nodes.new("ShaderNodeEmission")
    em.inputs["Color"].default_value = (*colour, 1)
    em.inputs["Strength"].default_value = strength
    _link(nt, em, "Emission", out, "Surface")
    return mat


def assign(obj, mat):
    obj.data.materials.clear()
    obj.data.materials.append(mat)
    return obj


def shadow_only(obj):
    """Keeps obj's shadow in the render while obj itself does not show: the
    background under a sprite carries the sprite's cast and contact shadow."""
    mat = bpy.data.materials.get("shadow only")
    if mat is None:
        mat = bpy.data.materials.new("shadow only")
        nt = _nodes(mat)
        out = nt.nodes.new("ShaderNodeOutputMaterial")
        tr = nt.nodes.new("ShaderNodeBsdfTransparent")
        _link(nt, tr, "BSDF", out, "Surface")
        mat.blend_method = "BLEND"
        mat.shadow_method = "OPAQUE"
    # Its children too: a carving's cut takes the carving tool's material.
    parts = [obj] + list(obj.children)
    saved = [[s.material for s in o.material_slots] for o in parts]
    for o in parts:
        for s in o.material_slots:
            s.material = mat
    return saved


def restore(obj, saved):
    for o, mats in zip([obj] + list(obj.children), saved):
        for s, m in zip(o.material_slots, mats):
            s.material = m


def moon(layout_x, layout_y, strength=1.2, colour=(0.62, 0.72, 1.0), softness=1.5, elevation=None):
    """The moon's light, coming from where the moon hangs in the sky
    (layout units): from behind the scene, so silhouettes get its rim.
    elevation (degrees) lifts it higher than the disc, so the ground it
    falls on gets enough of it."""
    d = camera.ray(layout_x, layout_y)
    if elevation is not None:
        flat = Vector((d.x, d.y, 0)).normalized()
        e = math.radians(elevation)
        d = flat * math.cos(e) + Vector((0, 0, math.sin(e)))
    lamp = bpy.data.lights.new("moon", "SUN")
    lamp.energy = strength
    lamp.color = colour
    lamp.angle = math.radians(softness)
    lamp.use_contact_shadow = True
    lamp.contact_shadow_distance = 0.3
    lamp.shadow_cascade_count = 4
    lamp.shadow_cascade_max_distance = 80
    obj = bpy.data.objects.new("moon", lamp)
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = (-d).to_track_quat("-Z", "Y")
    bpy.context.scene.collection.objects.link(obj)
    return obj


def fill(direction, strength=0.15, colour=(0.35, 0.42, 0.8)):
    """A faint cold light from the sky's other side, so faces away from the
    moon keep their shapes."""
    lamp = bpy.data.lights.new("fill", "SUN")
    lamp.energy = strength
    lamp.color = colour
    lamp.use_shadow = False
    obj = bpy.data.objects.new("fill", lamp)
    obj.rotation_mode = "QUATERNION"
    obj.rotation_quaternion = (-Vector(direction).normalized()).to_track_quat("-Z", "Y")
    bpy.context.scene.collection.objects.link(obj)
    return obj


def warm(name, location, power, colour=(1.0, 0.55, 0.2), radius=0.1, reach=None):
    """A warm point source (a window, a lantern, a flame): it lights what is
    near it and nothing far off (`reach`, world units)."""
    lamp = bpy.data.lights.new(name, "POINT")
    lamp.energy = power
    lamp.color = colour
    lamp.shadow_soft_size = radius
    if reach:
        lamp.use_custom_distance = True
        lamp.cutoff_distance = reach
    obj = bpy.data.objects.new(name, lamp)
    obj.location = location
    bpy.context.scene.collection.objects.link(obj)
    return obj


def night(zenith=(0.004, 0.005, 0.018), horizon=(0.05, 0.06, 0.13), fog=0.012, fog_colour=(0.3, 0.36, 0.6),
          stars=1.0, ambient=0.35):
    """The sky (a gradient with stars) and the fog that fills the air:
    farther things fade bluer and paler into it."""
    world = bpy.data.worlds.new("night")
    bpy.context.scene.world = world
    nt = _nodes(world)
    out = nt.nodes.new("ShaderNodeOutputWorld")
    coords = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    _link(nt, coords, "Generated", sep, "Vector")
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].position = 0.0
    ramp.color_ramp.elements[0].color = (*horizon, 1)
    ramp.color_ramp.elements[1].position = 0.45
    ramp.color_ramp.elements[1].color = (*zenith, 1)
    _link(nt, sep, "Z", ramp, "Fac")
    # Stars: sparse Voronoi points, seen through the sky's gradient.
    vor = nt.nodes.new("ShaderNodeTexVoronoi")
    vor.feature = "F1"
    vor.inputs["Scale"].default_value = 180
    _link(nt, coords, "Generated", vor, "Vector")
    sramp = nt.nodes.new("ShaderNodeValToRGB")
    sramp.color_ramp.elements[0].position = 0.0
    sramp.color_ramp.elements[0].color = (stars * 2.0, stars * 2.0, stars * 2.4, 1)
    sramp.color_ramp.elements[1].position = 0.035
    sramp.color_ramp.elements[1].color = (0, 0, 0, 1)
    _link(nt, vor, "Distance", sramp, "Fac")
    # Only a few cells carry a star.
    pick = nt.nodes.new("ShaderNodeMath")
    pick.operation = "GREATER_THAN"
    pick.inputs[1].default_value = 0.93
    _link(nt, vor, "Color", pick, 0)
    gate = nt.nodes.new("ShaderNodeMixRGB")
    gate.blend_type = "MULTIPLY"
    gate.inputs["Fac"].default_value = 1
    _link(nt, sramp, "Color", gate, "Color1")
    _link(nt, pick, "Value", gate, "Color2")
    add = nt.nodes.new("ShaderNodeMixRGB")
    add.blend_type = "ADD"
    add.inputs["Fac"].default_value = 1
    _link(nt, ramp, "Color", add, "Color1")
    _link(nt, gate, "Color", add, "Color2")
    # What the camera sees is the sky; what lights the scene is a dim, even
    # night ambient, so the sky's brightness does not flatten the forms.
    lightpath = nt.nodes.new("ShaderNodeLightPath")
    amb = nt.nodes.new("ShaderNodeBackground")
    amb.inputs["Color"].default_value = (horizon[0] * ambient, horizon[1] * ambient, horizon[2] * ambient, 1)
    seen = nt.nodes.new("ShaderNodeBackground")
    _link(nt, add, "Color", seen, "Color")
    mix = nt.nodes.new("ShaderNodeMixShader")
    _link(nt, lightpath, "Is Camera Ray", mix, "Fac")
    _link(nt, amb, "Background", mix, 1)
    _link(nt, seen, "Background", mix, 2)
    _link(nt, mix, "Shader", out, "Surface")
    if fog > 0:
        vol = nt.nodes.new("ShaderNodeVolumePrincipled")
        vol.inputs["Density"].default_value = fog
        vol.inputs["Color"].default_value = (*fog_colour, 1)
        vol.inputs["Anisotropy"].default_value = 0.3
        _link(nt, vol, "Volume", out, "Volume")
    return world


def mist_bank(name, centre, size, density=0.15, colour=(0.45, 0.5, 0.75), noise=True):
    """A box of mist: thickest at its floor, thinning upwards, so it lies
    between the planes of the field; in patches unless noise is False."""
    bpy.ops.mesh.primitive_cube_add(location=centre)
    obj = bpy.context.active_object
    obj.name = name
    obj.scale = (size[0] / 2, size[1] / 2, size[2] / 2)
    mat = bpy.data.materials.new(name)
    nt = _nodes(mat)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    vol = nt.nodes.new("ShaderNodeVolumePrincipled")
    vol.inputs["Color"].default_value = (*colour, 1)
    coords = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    _link(nt, coords, "Generated", sep, "Vector")
    fall = nt.nodes.new("ShaderNodeMapRange")
    fall.inputs["From Min"].default_value = 0.0
    fall.inputs["From Max"].default_value = 1.0
    fall.inputs["To Min"].default_value = density
    fall.inputs["To Max"].default_value = 0.0
    _link(nt, sep, "Z", fall, "Value")
    if noise:
        patches = nt.nodes.new("ShaderNodeTexNoise")
        patches.inputs["Scale"].default_value = 3.0
        _link(nt, coords, "Generated", patches, "Vector")
        mul = nt.nodes.new("ShaderNodeMath")
        mul.operation = "MULTIPLY"
        _link(nt, fall, "Result", mul, 0)
        _link(nt, patches, "Fac", mul, 1)
        _link(nt, mul, "Value", vol, "Density")
    else:
        _link(nt, fall, "Result", vol, "Density")
    _link(nt, vol, "Volume", out, "Volume")
    assign(obj, mat)
    return obj


def moonlit(moon_at, strength, elevation, fill_from):
    """The night both outdoor scenes share: the sky, the moon's light from
    moon_at (layout units) lifted to `elevation`, a faint fill from
    fill_from, and the air that turns distance blue. Returns the materials
    they share: grass, stone, old stone, bark."""
    night(fog=0.0, zenith=(0.002, 0.0025, 0.01), horizon=(0.05, 0.06, 0.13), ambient=0.45)
    moon(*moon_at, strength=strength, elevation=elevation)
    fill(Vector(fill_from), strength=0.6)
    # Thick near the ground, clear above the hills, so the sky stays clear.
    mist_bank("air", Vector((0, 60, 6)), (400, 160, 24), density=0.011, colour=(0.3, 0.36, 0.62), noise=False)
    moon_disc(*moon_at)
    return {
        "grass": surface("grass", (0.022, 0.04, 0.045), (0.006, 0.01, 0.014), roughness=0.95, scale=1.5, bump=0.8,
                         detail=10),
        "stone": surface("stone", (0.26, 0.26, 0.28), (0.07, 0.08, 0.07), roughness=0.85, scale=5.0, bump=0.6),
        "old stone": surface("old stone", (0.15, 0.155, 0.18), (0.045, 0.05, 0.05), roughness=0.9, scale=4.0,
                             bump=0.5),
        "bark": surface("bark", (0.05, 0.042, 0.045), (0.012, 0.01, 0.012), roughness=0.9, scale=6.0, bump=0.9,
                        stretch=(3, 3, 0.6)),
        "carved": surface("carved", (0.04, 0.04, 0.05), roughness=1.0, scale=12.0, bump=0.2),
    }


def moon_disc(layout_x, layout_y):
    """The moon itself, far off in the sky where its light comes from."""
    d = camera.ray(layout_x, layout_y)
    bpy.ops.mesh.primitive_uv_sphere_add(radius=14, location=camera.EYE + d * 600)
    disc = bpy.context.active_object
    disc.name = "moon disc"
    assign(disc, glow("moon", (1.0, 0.97, 0.85), 6.0))
    return disc
