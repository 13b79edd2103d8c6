"""The shared library of the offline renders.

A scene script builds its world with these pieces and lists its assets in a
table; render.py runs one or all of them. The pieces:

- camera: the program's camera (layout units <-> world), and Frame, the part
  of the view a picture covers;
- look: materials, the moon and warm lights, the night sky and its fog;
- layer: render settings and rendering a layer (opaque, on a transparent
  film, or as a coverage mask) to a PNG or JPEG.

World coordinates are Blender's: X right, Y away from the eye, Z up. The
program's (x, y, z) is Blender's (x, z, y); camera.from_program converts.
"""
