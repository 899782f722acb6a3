#!/usr/bin/env python3
# The drag object's glide after a release, in float32 with the toolkit's
# spring model: each frame the target moves by the damped displacement of
# its momentum, then the momentum is damped once more (strength 9 both
# times). Reads "momentum position" (hex float32 bits), then one delta
# time per line; writes the target's x after each frame.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from spring_model import bits, dampen, f32, from_bits  # noqa: E402

lines = sys.stdin.read().split('\n')
m, x = (from_bits(h) for h in lines[0].split())
for line in lines[1:]:
    if not line.strip():
        continue
    dt = from_bits(line.strip())
    if not (abs(m) >= f32(0.0001)):
        print(bits(x))
        continue
    step, m = dampen(m, 9.0, dt)
    x = f32(x + step)
    _, m = dampen(m, 9.0, dt)
    print(bits(x))
