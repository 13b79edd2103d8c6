"""The program's camera and the frames pictures are rendered through.

The program looks from (0, 4, -10) at (0, 3, 0) with a vertical field of
view of 3.141592 / 4 on the 1024 x 768-unit 4:3 stage (left-handed, y up).
Its (x, y, z) is Blender's (x, z, y): swapping two axes is the mirror that
turns its left-handed world into Blender's right-handed one, so nothing is
flipped on screen (x stays to the right, up stays up).
"""
import math

import bpy
from mathutils import Vector

STAGE_W, STAGE_H = 1024.0, 768.0
FOV_Y = 3.141592 / 4  # the program's own constant, not math.pi
TAN_HALF = math.tan(FOV_Y / 2)
ASPECT = STAGE_W / STAGE_H


def from_program(x, y, z):
    """A point of the program's world in Blender's."""
    return Vector((x, z, y))


EYE = from_program(0, 4, -10)
TARGET = from_program(0, 3, 0)
FORWARD = (TARGET - EYE).normalized()
RIGHT = FORWARD.cross(Vector((0, 0, 1))).normalized()
UP = RIGHT.cross(FORWARD)


def to_layout(p):
    """Where a world point lands on the stage, in layout units, and its depth."""
    d = Vector(p) - EYE
    vz = d.dot(FORWARD)
    nx = d.dot(RIGHT) / vz / (TAN_HALF * ASPECT)
    ny = d.dot(UP) / vz / TAN_HALF
    return (nx + 1) * 0.5 * STAGE_W, (1 - ny) * 0.5 * STAGE_H, vz


def ray(lx, ly):
    """The direction from the eye through layout point (lx, ly)."""
    nx, ny = lx / (STAGE_W / 2) - 1, 1 - ly / (STAGE_H / 2)
    return (FORWARD + RIGHT * (nx * TAN_HALF * ASPECT) + UP * (ny * TAN_HALF)).normalized()


def on_ground(lx, ly, height=0.0):
    """The world point at `height` above the ground plane seen at layout (lx, ly)."""
    r = ray(lx, ly)
    if r.z >= 0:
        raise ValueError("layout point (%g, %g) is above the horizon" % (lx, ly))
    t = (height - EYE.z) / r.z
    return EYE + r * t


def at_depth(lx, ly, depth):
    """The world point seen at layout (lx, ly), `depth` along the view direction."""
    r = ray(lx, ly)
    return EYE + r * (depth / r.dot(FORWARD))


def units_per_world(p):
    """Layout units one world unit spans across the view at point p."""
    return STAGE_H / 2 / (TAN_HALF * (Vector(p) - EYE).dot(FORWARD))


class Frame:
    """A rectangle of the view in layout units (it may reach beyond the
    stage), rendered at `ppu` pixels per layout unit."""

    def __init__(self, left, top, right, bottom, ppu):
        self.left, self.top, self.right, self.bottom, self.ppu = left, top, right, bottom, ppu

    def size(self, scale=1.0):
        return (max(1, round((self.right - self.left) * self.ppu * scale)),
                max(1, round((self.bottom - self.top) * self.ppu * scale)))


def place_camera(frame, scale=1.0):
    """Sets the scene's camera (made if missing) and resolution to `frame`."""
    scene = bpy.context.scene
    cam = scene.camera
    if cam is None:
        cam = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
        scene.collection.objects.link(cam)
        scene.camera = cam
    cam.location = EYE
    cam.rotation_mode = "QUATERNION"
    cam.rotation_quaternion = FORWARD.to_track_quat("-Z", "Y")
    data = cam.data
    data.type = "PERSP"
    data.clip_start, data.clip_end = 1.0, 1000.0
    # The frame's window on the image plane one unit in front of the eye.
    x0 = (frame.left / (STAGE_W / 2) - 1) * TAN_HALF * ASPECT
    x1 = (frame.right / (STAGE_W / 2) - 1) * TAN_HALF * ASPECT
    y0 = (1 - frame.bottom / (STAGE_H / 2)) * TAN_HALF
    y1 = (1 - frame.top / (STAGE_H / 2)) * TAN_HALF
    w, h = frame.size(scale)
    wide = w >= h
    span = (x1 - x0) if wide else (y1 - y0)
    data.sensor_fit = "HORIZONTAL" if wide else "VERTICAL"
    data.sensor_width = data.sensor_height = 36.0
    data.lens = 36.0 / span
    # Shifts are fractions of the fitted side.
    data.shift_x = (x0 + x1) / 2 / span
    data.shift_y = (y0 + y1) / 2 / span
    scene.render.resolution_x, scene.render.resolution_y = w, h
    scene.render.resolution_percentage = 100
    scene.render.pixel_aspect_x = scene.render.pixel_aspect_y = 1
    return cam
