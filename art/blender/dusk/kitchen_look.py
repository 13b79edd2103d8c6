"""Materials of the witch's kitchen that the shared look has no use for:
coursed masonry, wet flagstones, planked wood, iron, glass, a carved
lantern's glowing face. Colours are linear, as in look."""
import bpy

from . import look


def _tree(name):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nt = mat.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    nt.links.new(bsdf.outputs["BSDF"], out.inputs["Surface"])
    return mat, nt, bsdf


def _coords(nt, scale, axes="XZ"):
    """Object coordinates scaled per unit, with the two axes a pattern runs
    along moved into X and Y (walls run in X and Z, floors in X and Y)."""
    coords = nt.nodes.new("ShaderNodeTexCoord")
    mapping = nt.nodes.new("ShaderNodeMapping")
    mapping.inputs["Scale"].default_value = (scale, scale, scale)
    if axes == "XZ":
        mapping.inputs["Rotation"].default_value = (-1.5707963, 0, 0)
    nt.links.new(coords.outputs["Object"], mapping.inputs["Vector"])
    return mapping.outputs["Vector"]


def _noise_ramp(nt, vec, scale, detail, low, high, into):
    """Noise at `scale` mapped from low to high ((position, colour) each)
    into an input; returns the noise node."""
    noise = nt.nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = scale
    noise.inputs["Detail"].default_value = detail
    nt.links.new(vec, noise.inputs["Vector"])
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    for e, (position, colour) in zip(ramp.color_ramp.elements, (low, high)):
        e.position, e.color = position, (*colour, 1)
    nt.links.new(noise.outputs["Fac"], ramp.inputs["Fac"])
    nt.links.new(ramp.outputs["Color"], into)
    return noise


def masonry(name, colour, mortar=(0.02, 0.018, 0.02), block=(0.5, 0.3), axes="XZ", wet=0.0, bump=0.6):
    """Coursed blocks of stone (block: width and height in world units),
    each a little different in shade, worn by noise; `wet` lowers the
    roughness in patches (rain coming in)."""
    mat, nt, bsdf = _tree(name)
    vec = _coords(nt, 1.0 / block[0], axes)
    brick = nt.nodes.new("ShaderNodeTexBrick")
    brick.inputs["Scale"].default_value = 1.0
    brick.inputs["Mortar Size"].default_value = 0.04
    brick.inputs["Mortar Smooth"].default_value = 0.4
    brick.inputs["Brick Width"].default_value = 1.0
    brick.inputs["Row Height"].default_value = block[1] / block[0]
    brick.offset = 0.5
    brick.inputs["Color1"].default_value = (*colour, 1)
    brick.inputs["Color2"].default_value = (*[c * 0.6 for c in colour], 1)
    brick.inputs["Mortar"].default_value = (*mortar, 1)
    nt.links.new(vec, brick.inputs["Vector"])
    noise = nt.nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = 3.0
    noise.inputs["Detail"].default_value = 8.0
    nt.links.new(vec, noise.inputs["Vector"])
    grime = nt.nodes.new("ShaderNodeMixRGB")
    grime.blend_type = "MULTIPLY"
    grime.inputs["Fac"].default_value = 0.7
    nt.links.new(brick.outputs["Color"], grime.inputs["Color1"])
    nt.links.new(noise.outputs["Color"], grime.inputs["Color2"])
    nt.links.new(grime.outputs["Color"], bsdf.inputs["Base Color"])
    bmp = nt.nodes.new("ShaderNodeBump")
    bmp.inputs["Strength"].default_value = bump
    bmp.inputs["Distance"].default_value = 0.08
    height = nt.nodes.new("ShaderNodeMath")
    height.operation = "MULTIPLY_ADD"
    nt.links.new(brick.outputs["Fac"], height.inputs[0])
    height.inputs[1].default_value = -1.0
    nt.links.new(noise.outputs["Fac"], height.inputs[2])
    nt.links.new(height.outputs["Value"], bmp.inputs["Height"])
    nt.links.new(bmp.outputs["Normal"], bsdf.inputs["Normal"])
    bsdf.inputs["Specular"].default_value = 0.3
    if wet > 0:
        dry, puddle = (0.9, 0.9, 0.9), (0.9 - wet, 0.9 - wet, 0.9 - wet)
        _noise_ramp(nt, vec, 0.35, 3.0, (0.45, dry), (0.6, puddle), bsdf.inputs["Roughness"])
        bsdf.inputs["Specular"].default_value = 0.6
    else:
        bsdf.inputs["Roughness"].default_value = 0.9
    return mat


def planks(name, colour, across=0.25, axes="XY"):
    """Wood: planks `across` wide with a running grain."""
    mat, nt, bsdf = _tree(name)
    vec = _coords(nt, 1.0, axes)
    wave = nt.nodes.new("ShaderNodeTexWave")
    wave.wave_type = "BANDS"
    wave.bands_direction = "Y"
    wave.inputs["Scale"].default_value = 0.5 / across
    wave.inputs["Distortion"].default_value = 6.0
    wave.inputs["Detail"].default_value = 4.0
    nt.links.new(vec, wave.inputs["Vector"])
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].color = (*[c * 0.45 for c in colour], 1)
    ramp.color_ramp.elements[1].color = (*colour, 1)
    nt.links.new(wave.outputs["Fac"], ramp.inputs["Fac"])
    nt.links.new(ramp.outputs["Color"], bsdf.inputs["Base Color"])
    bmp = nt.nodes.new("ShaderNodeBump")
    bmp.inputs["Strength"].default_value = 0.3
    nt.links.new(wave.outputs["Fac"], bmp.inputs["Height"])
    nt.links.new(bmp.outputs["Normal"], bsdf.inputs["Normal"])
    bsdf.inputs["Roughness"].default_value = 0.75
    return mat


def iron(name="iron"):
    return look.surface(name, (0.03, 0.028, 0.03), (0.01, 0.01, 0.012), roughness=0.45, scale=9.0, bump=0.25,
                        specular=0.6)


def glass(name, colour, strength=0.0):
    """A bottle's glass: coloured, glossy, a little light of its own so it
    reads in the dark."""
    mat, nt, bsdf = _tree(name)
    bsdf.inputs["Base Color"].default_value = (*colour, 1)
    bsdf.inputs["Roughness"].default_value = 0.12
    bsdf.inputs["Specular"].default_value = 0.9
    bsdf.inputs["Transmission"].default_value = 0.0
    if strength:
        bsdf.inputs["Emission"].default_value = (*colour, 1)
        bsdf.inputs["Emission Strength"].default_value = strength
    return mat


def cast_no_shadow(mat):
    """A lantern's shell: the light inside passes out through it."""
    mat.shadow_method = "NONE"
    return mat


def embers(name):
    """Charred wood glowing in its cracks: dark bark, the glow where a noise
    runs deep, so a log lit from the fire above stays a log."""
    mat, nt, bsdf = _tree(name)
    vec = _coords(nt, 6.0, "XY")
    noise = _noise_ramp(nt, vec, 1.0, 6.0, (0.52, (0, 0, 0)), (0.62, (1.0, 0.28, 0.03)), bsdf.inputs["Emission"])
    bsdf.inputs["Emission Strength"].default_value = 3.0
    bsdf.inputs["Base Color"].default_value = (0.002, 0.0015, 0.0012, 1)
    bsdf.inputs["Roughness"].default_value = 1.0
    bsdf.inputs["Specular"].default_value = 0.05
    bmp = nt.nodes.new("ShaderNodeBump")
    bmp.inputs["Strength"].default_value = 0.8
    nt.links.new(noise.outputs["Fac"], bmp.inputs["Height"])
    nt.links.new(bmp.outputs["Normal"], bsdf.inputs["Normal"])
    return mat
