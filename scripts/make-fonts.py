#!/usr/bin/python3
"""Derives the editor's two embedded faces, Mevola Book and Mevola Bold, from
the open typeface Jost* (SIL Open Font License 1.1) and writes them with the
licence text into resources/fonts/.

The build uses the committed files; run this only to make them again. It needs
npm (to fetch the typeface's package) and Debian's python3-fontforge, which is
why it runs under /usr/bin/python3 rather than whatever python3 is first on the
PATH.

What the derivation adds to the 400 and 700 weights of the package:
- U+2009 THIN SPACE, an empty glyph one fifth of an em wide: value texts use it
  between a number and its unit.
- U+FB01 and U+FB02, the "fi" and "fl" ligatures, as composites of f and i or
  l: the look-and-feel substitutes them in labels and buttons.
- A legacy format-0 'kern' table flattened from the GPOS kerning pairs: JUCE
  on Linux reads kerning through FreeType from that table only.
- New names: the licence forbids no name here (the package's copyright notice
  declares no Reserved Font Name), but a modified version should not pass for
  the original, so the faces are renamed and say what they derive from.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

import fontforge
import psMat

PACKAGE = "@expo-google-fonts/jost@0.4.2"
FAMILY = "Mevola"
VERSION = "1.0"

FACES = [
    # (file in the package, style, OS/2 weight, output file)
    ("400Regular/Jost_400Regular.ttf", "Book", 400, "MevolaBook.ttf"),
    ("700Bold/Jost_700Bold.ttf", "Bold", 700, "MevolaBold.ttf"),
]

REQUIRED_CODE_POINTS = [0x221E, 0x2212, 0x2009, 0xFB01, 0xFB02] + list(range(0x20, 0x7F))


def fetch_package(work_dir):
    """Fetches the package's tarball through npm's own client and unpacks it."""
    subprocess.run(["npm", "pack", "--silent", PACKAGE], cwd=work_dir, check=True, stdout=subprocess.DEVNULL)
    tarball = next(pathlib.Path(work_dir).glob("*.tgz"))
    with tarfile.open(tarball) as archive:
        archive.extractall(work_dir)
    return pathlib.Path(work_dir) / "package"


def add_thin_space(font):
    glyph = font.createChar(0x2009, "uni2009")
    glyph.clear()
    glyph.width = font.em // 5


def add_ligature(font, code_point, name, first, second):
    glyph = font.createChar(code_point, name)
    glyph.clear()
    advance = font[first].width
    glyph.addReference(first)
    glyph.addReference(second, psMat.translate(advance, 0))
    glyph.width = advance + font[second].width


def rename(font, style, weight):
    original_copyright = font.copyright
    font.familyname = FAMILY
    font.fontname = f"{FAMILY}-{style}"
    font.fullname = f"{FAMILY} {style}"
    font.weight = style
    font.os2_weight = weight
    font.version = VERSION
    font.copyright = original_copyright

    description = (f"{FAMILY} is a modified version of Jost* ({original_copyright}), "
                   "with a thin space, fi and fl ligatures and a legacy kerning table added.")
    replaced = {"Family", "SubFamily", "UniqueID", "Fullname", "Version", "PostScriptName",
                "Preferred Family", "Preferred Styles", "Descriptor"}
    kept = [entry for entry in font.sfnt_names if entry[1] not in replaced]
    font.sfnt_names = tuple(kept) + (
        ("English (US)", "Family", FAMILY),
        ("English (US)", "SubFamily", style),
        ("English (US)", "UniqueID", f"{VERSION};Havelund;{FAMILY}-{style}"),
        ("English (US)", "Fullname", f"{FAMILY} {style}"),
        ("English (US)", "Version", f"Version {VERSION}"),
        ("English (US)", "PostScriptName", f"{FAMILY}-{style}"),
        ("English (US)", "Descriptor", description),
    )


def check_coverage(font, path):
    missing = [hex(cp) for cp in REQUIRED_CODE_POINTS if cp not in font]
    if missing:
        sys.exit(f"{path}: missing code points {', '.join(missing)}")


def derive(source, style, weight, destination):
    font = fontforge.open(str(source))
    add_thin_space(font)
    add_ligature(font, 0xFB01, "fi", "f", "i")
    add_ligature(font, 0xFB02, "fl", "f", "l")
    rename(font, style, weight)
    check_coverage(font, destination)
    # "winkern" flattens the class-based GPOS kerning into format-0 pairs of
    # mapped characters, split into subtables that stay below the format's
    # 64 KiB subtable length; no "opentype" flag, so no GPOS that other
    # renderers would apply on top of it.
    font.generate(str(destination), flags=("winkern",))
    font.close()


def main():
    repository = pathlib.Path(__file__).resolve().parent.parent
    output_dir = repository / "resources" / "fonts"
    output_dir.mkdir(parents=True, exist_ok=True)

    with tempfile.TemporaryDirectory() as work_dir:
        package = fetch_package(work_dir)
        for source, style, weight, output in FACES:
            derive(package / source, style, weight, output_dir / output)
        shutil.copyfile(package / "LICENSE_FONT", output_dir / "OFL.txt")

    print(f"wrote {', '.join(face[3] for face in FACES)} and OFL.txt to {output_dir}")


if __name__ == "__main__":
    main()
