# Reads lines "r g b" and answers "h s v" from colorsys, one line each.
import colorsys
import sys

for line in sys.stdin:
    parts = line.split()
    if len(parts) != 3:
        continue
    r, g, b = (float(p) for p in parts)
    h, s, v = colorsys.rgb_to_hsv(r, g, b)
    print(f"{h:.9g} {s:.9g} {v:.9g}")
