"""Models in place of the primitive stand-ins that the hand-made parts and the level plans
still hold: passengers, level 1's traffic cars, its stop shelter, and the toll plazas' booths,
canopy and barrier. Colliders, names and places stay as they are; only what is drawn changes
(the canopy stands on the ground and clears the double-decker, whatever the old roof's height)."""

from .scene import model, num

# The canopy model spans booths this far either side of the street; narrower plazas squeeze it.
CANOPY_HALF = 7.4

PEOPLE = {"people", "city_people"}


def _meshes(o):
    return [c for c in o.get("components", []) if c.get("type") == "Mesh"]


def _person(o, k):
    m = _meshes(o)
    if len(m) != 1 or m[0].get("shape") != "cylinder" or m[0].get("material") not in PEOPLE:
        return k
    sy = o.get("scale", [1, 1, 1])[1]
    pos = list(o.get("position", [0, 0, 0]))
    # Level 1's hand-made passengers were half-height stand-ins lifted off the ground.
    foot = pos[1] - sy / 2
    pos[1] = round(foot if foot > 0.5 else 0.0, 3)
    o["position"] = pos
    o.pop("scale", None)
    o["components"] = [c for c in o["components"] if c.get("type") != "Mesh"] + [
        model(f"person_{k % 4}", "vehicle_trim")]
    return k + 1


def _car(o, k):
    kids = {c["name"]: c for c in o.get("children", [])}
    body, cabin = kids.get("body"), kids.get("cabin")
    if not body or not cabin or not _meshes(body) or _meshes(body)[0].get("shape") != "box":
        return k
    if not _meshes(body)[0]["material"].startswith("car_"):
        return k
    paint = _meshes(body)[0]["material"]
    y = round(body.get("position", [0, 0, 0])[1] - body.get("scale", [1, 1, 1])[1] / 2, 3)
    kind = "van" if o["name"].startswith("van") else ("hatch", "saloon")[k % 2]
    parts = [{"name": "body", "position": [0, y, 0], "components": [model(f"car_{kind}_paint", paint)]},
             {"name": "trim", "position": [0, y, 0], "components": [model(f"car_{kind}_trim", "vehicle_trim")]}]
    o["children"] = parts + [c for c in o["children"] if c["name"] not in ("body", "cabin")]
    return k + 1


def _shelters(o):
    kids = o.get("children", [])
    for c in list(kids):
        m = _meshes(c)
        if c["name"] == "shelter" and m and m[0].get("material") == "shelter":
            c["components"] = [x for x in c["components"] if x.get("type") != "Mesh"]
            x, y, z = c["position"]
            ground = round(y - c.get("scale", [1, 1, 1])[1] / 2, 3)
            kids.append({"name": "shelter_look", "position": [x, ground, z], "children": [
                {"name": "frame", "components": [model("stop_shelter", "vehicle_trim")]},
                {"name": "back", "position": [0.8, 1.4, 0], "scale": [0.04, 2.5, 4.7],
                 "components": [{"type": "Mesh", "shape": "box", "material": "city_glass",
                                 "cast_shadows": False}]}]})


def _plaza(o):
    kids = {c["name"]: c for c in o.get("children", [])}
    booths = [kids.get("booth_left"), kids.get("booth_right")]
    if not o["name"].startswith("plaza") or not all(b and _meshes(b) for b in booths):
        return
    if any(_meshes(b)[0].get("material") != "booth" for b in booths):
        return
    for b in booths:
        b.pop("scale", None)
        b["components"] = [model("toll_booth", "vehicle_trim")]
    roof = kids["roof"]
    roof["position"] = [0, 0, 0]
    roof.pop("scale", None)
    squeeze = -booths[0]["position"][0] / CANOPY_HALF
    if abs(squeeze - 1) > 1e-6:
        roof["scale"] = [num(squeeze), 1, 1]
    roof["components"] = [model("toll_canopy", "vehicle_trim")]
    barrier = kids["barrier"]
    for c in barrier.get("children", []):
        if c["name"] == "arm":
            c["components"] = [model("barrier_arm", "vehicle_trim")]
    x = barrier["position"][0]
    o["children"].append({"name": "barrier_post", "position": [x, 0, 0],
                          "components": [model("barrier_post", "vehicle_trim")]})


def dress(objects):
    counts = {"person": 0, "car": 0}

    def walk(o):
        counts["person"] = _person(o, counts["person"])
        counts["car"] = _car(o, counts["car"])
        _shelters(o)
        _plaza(o)
        for c in o.get("children", []):
            walk(c)

    for o in objects:
        walk(o)
    return objects
