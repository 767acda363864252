"""Writes the game's vehicle models to content/models/: six bus bodies on the one 12 m layout,
the parts they share (wheel, door leaf, lamps, cockpit), traffic cars, the train and the
aircraft; and the city's props (props.py): trees, lamp posts, the toll plaza's booths, canopy
and barrier, the railway crossing's signs.

    python3 tools/models            # writes content/models/*.glb
    python3 tools/models --summary  # also each file's triangles and size
    python3 tools/models --scenes   # also rewrites the buses' objects in the scenes

A bus is several models so that each part has the material it needs: `body` wears the paint
(`mat1`; white vertices take the paint's colour, dark ones stay dark), `trim` the neutral
parts (bumpers, seats, driver, mirrors, the windscreen's inside frame), `glass` the windows,
`lamps` the lit lenses and the destination sign. Wheels, doors, brake, indicator and reversing
lamps, the steering wheel, the speedometer needle and the gear lamps are objects of their own,
moved or shown by the game; the dashboard (faintly glowing, so the cab reads in its own shade)
and the dial's unlit face are shared by all six bodies.

Bus frame: origin on the road under the middle of the body, X right, Y up, Z forward; the
body runs from z = -6 to 6, the axles stand at z = 3 and -3, wheel centres 1.05 m out and
0.5 m up. The door side is the right."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from meshkit import Mesh, rgb, write_glb  # noqa: E402
import buses  # noqa: E402
import props  # noqa: E402
import scene_parts  # noqa: E402
import vehicles  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models")


def main(argv):
    os.makedirs(OUT, exist_ok=True)
    models = {}
    models.update(buses.all_models())
    models.update(vehicles.all_models())
    models.update(props.all_models())
    total = 0
    for name, mesh in sorted(models.items()):
        path = os.path.join(OUT, name + ".glb")
        write_glb(path, mesh)
        size = os.path.getsize(path)
        total += size
        if "--summary" in argv:
            print(f"{name:28s} {mesh.triangles():6d} triangles {size / 1024:7.1f} KB")
    print(f"{len(models)} models, {total / 1024:.0f} KB")
    if "--scenes" in argv:
        scene_parts.write()
        scene_parts.write_asset_table()


if __name__ == "__main__":
    main(sys.argv[1:])
