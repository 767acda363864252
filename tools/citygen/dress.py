"""Models in place of the primitive stand-ins that the hand-made parts and the level plans
still hold: passengers, level 1's traffic cars and its stop shelter. Colliders, names and
places stay as they are; only what is drawn changes."""

from .scene import model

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


def dress(objects):
    counts = {"person": 0, "car": 0}

    def walk(o):
        counts["person"] = _person(o, counts["person"])
        counts["car"] = _car(o, counts["car"])
        _shelters(o)
        for c in o.get("children", []):
            walk(c)

    for o in objects:
        walk(o)
    return objects
