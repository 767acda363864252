"""citygen: writes the generated parts of the "gameplay" scene.

    python3 tools/citygen            write content/scenes/gameplay_city.json and gameplay_levels.json
    python3 tools/citygen --check    exit 1 when the committed files differ from what the tool makes
    python3 tools/citygen --summary  also print object counts and route lengths

The city comes from the code in city.py (seeded, so the same every run); the twenty level
containers from levels.txt next to this file. Edit a route there and run the tool again.
Hand-made parts (level 1 of both modes, with what they need around them) are kept as they
stand in handmade_level1.json. The generated files are committed: the build reads them and
never runs this tool.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from citygen import city, levels  # noqa: E402
from citygen.dress import dress  # noqa: E402
from citygen import world as W  # noqa: E402
from citygen.scene import count, dumps  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENES = os.path.join(ROOT, "content", "scenes")
ASSETS = os.path.join(ROOT, "content", "assets.json")
HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = os.path.join(HERE, "levels.txt")
HANDMADE = os.path.join(HERE, "handmade_level1.json")


def _materials_used(objects, out):
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == "Mesh":
                out.add(c["material"])
                if c.get("model"):
                    out.add(c["model"])
            if c.get("type") in ("Animator", "AudioSource"):
                out.add(c["clip"])
        _materials_used(o.get("children", []), out)
    return out


def main(argv):
    ap = argparse.ArgumentParser(prog="citygen", description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed files")
    ap.add_argument("--summary", action="store_true", help="print counts and route lengths")
    args = ap.parse_args(argv)

    label = os.path.relpath(LEVELS, ROOT)
    with open(HANDMADE, encoding="utf-8") as f:
        handmade = json.load(f)
    with open(os.path.join(SCENES, "gameplay_road.json"), encoding="utf-8") as f:
        W.use_crossing_from(json.load(f)["objects"])
    try:
        with open(LEVELS, encoding="utf-8") as f:
            specs = levels.parse(f.read(), label)
        level_objects, lines = levels.build(specs, label, handmade)
    except levels.LevelError as e:
        print(f"citygen: {e}", file=sys.stderr)
        return 2
    city_objects = dress(city.build(handmade))
    level_objects = dress(level_objects)
    if not args.check:
        # The blocks' faces are models of their own, listed in the asset table with the rest.
        city.BLOCKS.write()
        sys.path.insert(0, os.path.join(ROOT, "tools", "models"))
        import scene_parts
        scene_parts.write_asset_table()

    with open(ASSETS, encoding="utf-8") as f:
        assets = json.load(f)
    known = set()
    for table in assets.values():
        known.update(table.keys())
    missing = sorted(_materials_used(city_objects + level_objects, set()) - known)
    if missing:
        print("citygen: content/assets.json has no " + ", ".join(missing), file=sys.stderr)
        return 2

    outputs = {
        os.path.join(SCENES, "gameplay_city.json"): dumps(city_objects),
        os.path.join(SCENES, "gameplay_levels.json"): dumps(level_objects),
    }
    stale = []
    for path, text in outputs.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            stale.append(os.path.relpath(path, ROOT))
            if not args.check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if args.summary or not args.check:
        print(f"city: {count(city_objects)} objects; levels: {count(level_objects)} objects")
    if args.summary:
        for (mode, k), line in sorted(lines.items()):
            print(f"  {mode} {k:2d}: {line.path.length:7.0f} m")
    if args.check and stale:
        print("citygen: out of date (run python3 tools/citygen): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
