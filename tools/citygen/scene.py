"""Scene objects as the engine's scene files hold them, and a writer that keeps the
generated files readable and their diffs small: an object per line, children indented."""

import json
import math


def num(v):
    """Numbers as the files show them: integers plain, others to the millimetre."""
    if isinstance(v, bool):
        return v
    if isinstance(v, int):
        return v
    if isinstance(v, float):
        if not math.isfinite(v):
            raise ValueError("a generated number is not finite")
        r = round(v, 3)
        if r == 0:
            return 0
        return int(r) if r == int(r) else r
    return v


def vec(*xs):
    return [num(float(x)) for x in xs]


def obj(name, pos=None, rot=None, scale=None, tag=None, active=None, components=None,
        children=None):
    if "/" in name:
        raise ValueError(f"object name {name!r} contains '/'")
    o = {"name": name}
    if tag is not None:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = vec(*pos)
    if rot is not None and any(abs(r) > 1e-9 for r in rot):
        o["rotation"] = vec(*rot)
    if scale is not None:
        o["scale"] = vec(*scale)
    if components:
        o["components"] = components
    if children is not None:
        names = set()
        for c in children:
            if c["name"] in names:
                raise ValueError(f"{name}: two children named {c['name']!r}")
            names.add(c["name"])
        o["children"] = children
    return o


def model(name, material, shadows=None):
    """A mesh of one of the models in content/models."""
    c = {"type": "Mesh", "shape": "model", "model": name, "material": material}
    if shadows is not None:
        c["cast_shadows"] = shadows
    return c


def mesh(material, shape="box", shadows=None):
    c = {"type": "Mesh", "shape": shape, "material": material}
    if shadows is not None:
        c["cast_shadows"] = shadows
    return c


def box_collider(size=None, trigger=False, center=None):
    c = {"type": "BoxCollider"}
    if size is not None:
        c["size"] = vec(*size)
    if center is not None:
        c["center"] = vec(*center)
    if trigger:
        c["is_trigger"] = True
    return c


def solid_box(name, pos, size, material, yaw=0.0, tag=None, collider=True, shadows=None):
    """A box mesh of `size` with, optionally, a matching static collider."""
    comps = [mesh(material, shadows=shadows)]
    if collider:
        comps.append(box_collider())
    return obj(name, pos=pos, rot=(0, yaw, 0), scale=size, tag=tag, components=comps)


def volume(name, pos, size, tag=None, yaw=0.0, active=None, extra=None, children=None):
    """An invisible trigger volume standing on the ground at pos: size is its width
    (across `yaw`), height and depth (along `yaw`)."""
    comps = [box_collider(size=size, trigger=True, center=(0, size[1] / 2, 0))]
    if extra:
        comps.extend(extra)
    return obj(name, pos=pos, rot=(0, yaw, 0), tag=tag, active=active, components=comps,
               children=children)


def count(objects):
    return sum(1 + count(o.get("children", [])) for o in objects)


def _dump(o, indent, out):
    head = {k: v for k, v in o.items() if k != "children"}
    text = json.dumps(head, separators=(", ", ": "))
    kids = o.get("children")
    if kids is None:
        out.append(indent + text)
        return
    if not kids:
        out.append(indent + text[:-1] + ', "children": []}')
        return
    out.append(indent + text[:-1] + ', "children": [')
    for i, c in enumerate(kids):
        _dump(c, indent + "  ", out)
        if i + 1 < len(kids):
            out[-1] += ","
    out.append(indent + "]}")


def dumps(objects):
    """The text of a scene file holding `objects`. JSON has no comments and an included
    file holds nothing but its objects, so the file does not say it is generated; its
    first root object is named for the tool instead (see __main__.py)."""
    lines = ['{"objects": [']
    for i, o in enumerate(objects):
        _dump(o, "  ", lines)
        if i + 1 < len(objects):
            lines[-1] += ","
    lines.append("]}")
    return "\n".join(lines) + "\n"
