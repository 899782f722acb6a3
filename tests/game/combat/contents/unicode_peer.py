#!/usr/bin/env python3
"""Prints, for every code point of the BMP, 1 when Python's unicodedata puts
it in Lu, Ll, Lt, Lm, Lo or Nd, 2 when it is unassigned in Python's tables
(a later Unicode version may assign it), else 0: one line of 65536 digits."""
import sys
import unicodedata

ok = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nd"}
sys.stdout.write("".join("1" if unicodedata.category(chr(c)) in ok
                         else "2" if unicodedata.category(chr(c)) == "Cn" else "0" for c in range(0x10000)))
sys.stdout.write("\n")
sys.stdout.write(unicodedata.unidata_version + "\n")
