"""The bus's visual objects in the scenes: the level's bus in gameplay.json and the
showroom's bus in mainmanu.json. The tool writes them between fixed neighbours and leaves
the rest of each file as it stands.

    python3 tools/models --scenes"""

import json
import math
import os

import buses as B

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCENES = os.path.join(ROOT, "content", "scenes")
KINDS = [s.name for s in B.SPECS]


def _num(v):
    r = round(float(v), 4)
    return 0 if r == 0 else (int(r) if r == int(r) else r)


def obj(name, pos=None, rot=None, scale=None, active=None, components=None, children=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = [_num(x) for x in pos]
    if rot is not None and any(abs(r) > 1e-9 for r in rot):
        o["rotation"] = [_num(x) for x in rot]
    if scale is not None:
        o["scale"] = [_num(x) for x in scale]
    if components:
        o["components"] = components
    if children is not None:
        o["children"] = children
    return o


def model(name, material, shadows=None):
    c = {"type": "Mesh", "shape": "model", "model": name, "material": material}
    if shadows is not None:
        c["cast_shadows"] = shadows
    return c


def _doors(plan):
    leaves = []
    height = plan.win_top - 0.02 - B.BOTTOM
    for door, (d0, d1) in (("front", B.FRONT_DOOR), ("middle", B.MIDDLE_DOOR)):
        w = (d1 - d0) / 2
        for leaf, zc in (("back", d0 + w / 2), ("forward", d1 - w / 2)):
            leaves.append(obj(f"{door}_{leaf}", pos=(B.HW - 0.025, B.BOTTOM, zc),
                              scale=(1, height, w / 0.6),
                              components=[model("bus_door_leaf", "bus_trim")]))
    return obj("doors", children=leaves)


def _body(plan, active, with_doors):
    kids = [obj("body", components=[model(f"bus_{plan.name}_body", "mat1")]),
            obj("trim", components=[model(f"bus_{plan.name}_trim", "bus_trim")]),
            obj("glass", components=[model(f"bus_{plan.name}_glass", "bus_window", shadows=False)]),
            obj("lamps", components=[model(f"bus_{plan.name}_lamps", "bus_lamp", shadows=False)])]
    if with_doors:
        kids.append(_doors(plan))
    return obj(plan.name, active=active, children=kids)


def _wheels():
    out = []
    for name, x, z in (("wheel_fl", -1.05, 3), ("wheel_fr", 1.05, 3), ("wheel_rl", -1.05, -3),
                       ("wheel_rr", 1.05, -3)):
        out.append(obj(name, pos=(x, 0.5, z),
                       children=[obj("tyre", components=[model("bus_wheel", "bus_trim")])]))
    return out


def _rotated(p, tilt):
    a = math.radians(tilt)
    return (p[0], p[1] * math.cos(a) - p[2] * math.sin(a), p[1] * math.sin(a) + p[2] * math.cos(a))


def _cockpit():
    off = _rotated((0, 0, -0.012), B.DIAL_TILT)
    needle_at = tuple(B.SPEEDO[i] + off[i] for i in range(3))
    kids = [_dashboard(), obj("dial", components=[model("bus_dial", "bus_lamp", shadows=False)]),
            obj("steering_wheel", pos=B.STEERING, rot=(B.STEERING_TILT, 0, 0),
                components=[model("bus_steering_wheel", "bus_cockpit", shadows=False)]),
            obj("needle", pos=needle_at, rot=(B.DIAL_TILT, 0, 0),
                components=[model("bus_needle", "bus_lamp", shadows=False)])]
    for k, g in enumerate("DNR"):
        kids.append(obj(f"gear_{g}", pos=B.gear_at(k), rot=(B.DIAL_TILT, 0, 0), active=(k == 0),
                        components=[model(f"bus_gear_{g}", "bus_lamp", shadows=False)]))
    return obj("cockpit", children=kids)


def _dashboard():
    return obj("dashboard", components=[model("bus_dashboard", "bus_cockpit", shadows=False)])


def _body_list(root):
    return {"type": "BusBody", "paint": "mat1",
            "paints": [f"bus_paint{i}" for i in range(1, 7)],
            "bodies": [f"{root}/bodies/{k}" for k in KINDS]}


def level_bus():
    """The children of the level's Bus that the tool owns, in the Bus object's frame (the
    centre of mass: 0.85 m over the road, 0.5 m behind the middle)."""
    frame = (0, -0.85, 0.5)
    root = "Bus/visual"
    leaves = [f"{root}/bodies/{k}/doors/{d}_{leaf}" for k in KINDS for d in ("front", "middle")
              for leaf in ("back", "forward")]
    visuals = {
        "type": "BusVisuals", "bus": "Bus",
        "brake_lamps": f"{root}/brake_lamps", "reverse_lamps": f"{root}/reverse_lamps",
        "left_indicator": "Bus/left_ind_light", "right_indicator": "Bus/right_ind_light",
        "steered": [f"{root}/wheel_fl", f"{root}/wheel_fr"],
        "wheels": [f"{root}/{w}/tyre" for w in ("wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr")],
        "doors_back": [p for p in leaves if p.endswith("_back")],
        "doors_forward": [p for p in leaves if p.endswith("_forward")],
        "stop_panel": "Canvas/passenger_panel",
        "steering_wheel": f"{root}/cockpit/steering_wheel",
        "needle": f"{root}/cockpit/needle",
        "gear_lamps": [f"{root}/cockpit/gear_{g}" for g in "DNR"],
        "wheel_radius": 0.5,
    }
    visual = obj("visual", pos=frame, components=[_body_list(root), visuals], children=[
        obj("bodies", children=[_body(s, i == 0, True) for i, s in enumerate(B.SPECS)]),
        *_wheels(),
        _cockpit(),
        obj("brake_lamps", active=False,
            components=[model("bus_brake_lamps", "bus_lamp_lit", shadows=False)]),
        obj("reverse_lamps", active=False,
            components=[model("bus_reverse_lamps", "bus_lamp_lit", shadows=False)]),
    ])
    head = obj("head_light", active=False, children=[
        obj("lamps", pos=frame, components=[model("bus_head_lamps", "bus_lamp_lit", shadows=False)]),
        # The headlights' light on the road ahead, by night.
        obj("beam", pos=(0, -0.1, 6.6), rot=(6, 0, 0),
            components=[{"type": "Light", "kind": "spot", "color": [1, 0.96, 0.86, 1], "intensity": 3.0,
                         "range": 45, "spot_angle": 60, "at_night": True}]),
    ])
    left = obj("left_ind_light", active=False, children=[
        obj("lamp", pos=frame, components=[model("bus_indicator_left", "bus_lamp_lit", shadows=False)])])
    right = obj("right_ind_light", active=False, children=[
        obj("lamp", pos=frame, components=[model("bus_indicator_right", "bus_lamp_lit", shadows=False)])])
    return [visual, head, left, right]


def showroom_bus():
    root = "showroom/turntable/bus"
    kids = [obj("bodies", children=[_body(s, i == 0, True) for i, s in enumerate(B.SPECS)]),
            *_wheels(),
            _dashboard(),
            obj("head_lamps", components=[model("bus_head_lamps", "bus_lamp_lit", shadows=False)])]
    return obj("bus", pos=(0, 0.2, 0), components=[_body_list(root)], children=kids)


def _dump(o, indent, out):
    head = {k: v for k, v in o.items() if k != "children"}
    text = json.dumps(head, separators=(", ", ": "))
    kids = o.get("children")
    if not kids:
        out.append(indent + text)
        return
    out.append(indent + text[:-1] + ', "children": [')
    for i, c in enumerate(kids):
        _dump(c, indent + "  ", out)
        if i + 1 < len(kids):
            out[-1] += ","
    out.append(indent + "]}")


def _block(objects, indent):
    out = []
    for i, o in enumerate(objects):
        _dump(o, indent, out)
        out[-1] += ","
    return out


def _splice(path, start_key, end_key, objects, trailing_comma=True):
    """Replaces the lines from the one holding `start_key` (or the '{' line before it) up to
    the '{' line before `end_key` (or the line holding it)."""
    lines = open(path).read().split("\n")
    s = next(i for i, l in enumerate(lines) if start_key in l)
    if lines[s].strip() != "{" and lines[s - 1].strip() == "{":
        s -= 1
    indent = lines[s][:len(lines[s]) - len(lines[s].lstrip())]
    e = next(i for i, l in enumerate(lines) if i > s and end_key in l)
    if lines[e - 1].strip() == "{":
        e -= 1
    block = _block(objects, indent)
    if not trailing_comma:
        block[-1] = block[-1][:-1]
    lines[s:e] = block
    open(path, "w").write("\n".join(lines))


def write():
    gameplay = os.path.join(SCENES, "gameplay.json")
    text = open(gameplay).read()
    start = '"name": "visual"' if '"name": "visual"' in text else '"name": "body"'
    _splice(gameplay, start, '"name": "ind_sound"', level_bus())
    menu = os.path.join(SCENES, "mainmanu.json")
    _splice_showroom(menu)


def _splice_showroom(path):
    lines = open(path).read().split("\n")
    s = next(i for i, l in enumerate(lines) if l.lstrip().startswith('{"name": "bus"'))
    indent = lines[s][:len(lines[s]) - len(lines[s].lstrip())]
    # The bus's object ends at the first line back at its indent that closes it.
    e = next(i for i in range(s + 1, len(lines)) if lines[i].startswith(indent + "]}") or
             lines[i].startswith(indent + "}"))
    block = []
    _dump(showroom_bus(), indent, block)
    if lines[e].rstrip().endswith(","):
        block[-1] += ","
    lines[s:e + 1] = block
    open(path, "w").write("\n".join(lines))


def write_asset_table():
    """The "models" section of content/assets.json: one entry per model file (this tool's
    and the city's blocks)."""
    names = [f[:-4] for f in os.listdir(os.path.join(ROOT, "content", "models")) if f.endswith(".glb")]
    path = os.path.join(ROOT, "content", "assets.json")
    lines = open(path).read().split("\n")
    block = ['  "models": {']
    for i, n in enumerate(sorted(names)):
        block.append(f'    "{n}": {{"file": "models/{n}.glb"}}' + ("," if i + 1 < len(names) else ""))
    block.append("  },")
    if any(l.startswith('  "models": {') for l in lines):
        s = next(i for i, l in enumerate(lines) if l.startswith('  "models": {'))
        e = next(i for i in range(s, len(lines)) if lines[i] == "  },")
        lines[s:e + 1] = block
    else:
        s = next(i for i, l in enumerate(lines) if l.startswith('  "sounds": {'))
        lines[s:s] = block
    open(path, "w").write("\n".join(lines))
