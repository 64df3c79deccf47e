"""Unwraps a WOFF font into the plain TrueType file it carries, byte for byte the same every run."""
import os
import sys

from fontTools.ttLib import TTFont


def main():
    source, target = sys.argv[1], sys.argv[2]
    font = TTFont(source, recalcTimestamp=False)
    font.flavor = None
    partial = target + ".partial"
    font.save(partial)
    os.replace(partial, target)


if __name__ == "__main__":
    main()
