#!/usr/bin/python3
"""lanczos_reference.py IN.png OUT.png WIDTH HEIGHT

An independent reference for smooth scaling: reads an 8-bit RGB picture,
decodes it to linear light (the sRGB curve, in floating point), resizes each
channel with Pillow's Lanczos filter over the whole reduction (mode 'F', no
reducing gap) to WIDTH x HEIGHT, encodes back to sRGB rounded to the nearest
level, and writes an 8-bit RGB PNG.

Run it with Debian's /usr/bin/python3 (python3-pil, python3-numpy).
"""
import sys

import numpy as np
from PIL import Image


def decode(v):
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def encode(v):
    v = np.clip(v, 0.0, 1.0)
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * v ** (1 / 2.4) - 0.055)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    size = (int(sys.argv[3]), int(sys.argv[4]))
    pixels = np.asarray(Image.open(source).convert("RGB"), dtype=np.float64) / 255.0
    linear = decode(pixels)
    channels = []
    for c in range(3):
        plane = Image.fromarray(linear[:, :, c].astype(np.float32), "F")
        channels.append(np.asarray(plane.resize(size, Image.LANCZOS), dtype=np.float64))
    levels = np.rint(255.0 * encode(np.stack(channels, axis=-1)))
    Image.fromarray(levels.astype(np.uint8), "RGB").save(target)


if __name__ == "__main__":
    main()
