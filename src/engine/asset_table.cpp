// The asset table: {"textures": {"name": {fields...}}, "materials": {...}, ...}, one section
// per kind of platform/assets.h, read into the app's AssetLibrary by SceneLoader.
//
// Two passes again: every asset of the table is made first, then their fields are bound,
// so a material may name a texture listed after it. The table is checked completely before
// the library changes; an asset already in the library is updated in place, because
// scenes and other assets hold pointers to it.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/json_fields.h"
#include "engine/scene_loader.h"
#include "platform/assets.h"

namespace cb {

using content::Json;
using content::Problems;
using content::quote;

namespace {

// Ties a section name to the two operations that need the concrete type, so the rest of the loader
// can work through Asset alone. A new kind needs a row in kKinds.
struct AssetKind {
    std::string_view table;
    std::unique_ptr<Asset> (*make)();
    void (*assign)(Asset& to, const Asset& from);
};

template <class T>
std::unique_ptr<Asset> make_asset() {
    return std::make_unique<T>();
}
// Overwrites the contents while the address stays the same. The casts are unchecked: read_assets
// compares the kinds of both assets before it lets an entry get this far.
template <class T>
void assign_asset(Asset& to, const Asset& from) {
    static_cast<T&>(to) = static_cast<const T&>(from);
}
// The renderer notices a changed material by its version, so an update in place must move
// the version on past what it was, not back to a fresh material's.
template <>
void assign_asset<Material>(Asset& to, const Asset& from) {
    auto& m = static_cast<Material&>(to);
    // Read before the assignment overwrites it. With 7 here and a fresh version of 1, the loop
    // sets the same texture again until the version passes 7, so it relies on set_main_texture
    // raising the version even for an unchanged texture.
    const unsigned before = m.version();
    m = static_cast<const Material&>(from);
    while (m.version() <= before) m.set_main_texture(m.main_texture());
}
template <class T>
constexpr AssetKind kind_of(std::string_view table) {
    return {table, &make_asset<T>, &assign_asset<T>};
}

constexpr AssetKind kKinds[] = {
    kind_of<Texture>("textures"),  kind_of<Material>("materials"), kind_of<Sprite>("sprites"),
    kind_of<SkyMaterial>("skies"), kind_of<SoundClip>("sounds"),   kind_of<AnimationClip>("clips"),
    kind_of<Model>("models"),
};

// Animator::apply compares against these same names; one added only here would load and then move
// nothing.
constexpr std::string_view kProperties[] = {"position", "euler", "scale"};

std::vector<std::string> table_names() {
    std::vector<std::string> out;
    for (const auto& k : kKinds) out.emplace_back(k.table);
    return out;
}

// Files of assets stay below content/: a table never makes the game read elsewhere.
bool below_content(const std::string& file) {
    // No file named is fine. Otherwise the path is judged by its text alone, so "a/../b.png" is
    // refused although it would stay inside.
    if (file.empty()) return true;
    std::filesystem::path p(file);
    if (p.has_root_name() || p.has_root_directory()) return false;
    return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

// One entry of the table between checking and the change of the library. `values` points into the
// parsed document, which must outlive it. `final` equals `fresh` for a new asset and differs for
// an update, and the last step of read_assets decides by that.
struct Staged {
    const AssetKind* kind;
    std::string name;
    std::string where;  // "materials.mat1"
    const Json* values;
    std::unique_ptr<Asset> fresh;  // bound here first
    Asset* final;                  // what references point at: the library's or `fresh`
};

// Appends the keys to the track and stops at the first bad one, because the order of later keys is
// judged against the last key stored. Clearing `ok` makes read_tracks drop the whole track, so a
// half-filled one never reaches the clip.
void read_keys(const Json& keys, AnimationClip::Track& track, const std::string& field,
               content::FieldBinder& binder, bool& ok) {
    const content::Resolver none;
    if (!keys.is_array() || keys.empty()) {
        binder.problem(field, content::wrong_type("a list of keys [t, x, y, z]", keys));
        ok = false;
        return;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Json& key = keys[k];
        const std::string at = field + "[" + std::to_string(k) + "]";
        std::string err, sub;
        AnimationClip::Key out;
        if (!key.is_array() || key.size() != 4) {
            err = content::wrong_type("a key [t, x, y, z]", key);
        } else {
            err = content::bind_value(key[0], &out.t, none, sub);
            if (err.empty() && out.t < 0)
                err = "a key's time is 0 or later, found " + content::describe(key[0]);
            float* xyz[] = {&out.value.x, &out.value.y, &out.value.z};
            for (std::size_t j = 0; j < 3 && err.empty(); ++j)
                err = content::bind_value(key[j + 1], xyz[j], none, sub);
            // Strictly ascending: after 0 and 0.5, another 0.5 is refused. The sampling in
            // Animator searches the keys by time and divides by the gap between two of them.
            if (err.empty() && !track.keys.empty() && out.t <= track.keys.back().t)
                err = "key times must ascend: " + content::describe(key[0]) + " follows " +
                      Json(track.keys.back().t).dump();
        }
        if (!err.empty()) {
            binder.problem(at, err);
            ok = false;
            return;
        }
        track.keys.push_back(out);
    }
}

// Reads by hand what AnimationClip::fields does not declare. A broken track is reported and left
// out while the loop goes on, so one load can report mistakes in several tracks.
void read_tracks(const Json& list, AnimationClip& clip, content::FieldBinder& binder) {
    if (!list.is_array()) {
        binder.problem("tracks", content::wrong_type("a list of tracks", list));
        return;
    }
    const content::Resolver none;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& t = list[i];
        const std::string at = "tracks[" + std::to_string(i) + "]";
        if (!t.is_object()) {
            binder.problem(at,
                           content::wrong_type("a track {\"path\", \"property\", \"keys\"}", t));
            continue;
        }
        AnimationClip::Track track;
        bool ok = true;
        auto fail = [&](const std::string& field, const std::string& err) {
            binder.problem(field, err);
            ok = false;
        };
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string field = at + "." + it.key();
            std::string err, sub;
            if (it.key() == "path") {
                err = content::bind_value(*it, &track.path, none, sub);
                // An empty path means the animator's own object. "arm/hand" passes; "/arm", "arm/"
                // and "arm//hand" do not.
                const std::string& p = track.path;
                if (err.empty() && !p.empty() &&
                    (p.front() == '/' || p.back() == '/' || p.find("//") != std::string::npos))
                    err = "bad child path " + quote(p);
            } else if (it.key() == "property") {
                err = content::bind_value(*it, &track.property, none, sub);
                if (err.empty() && std::find(std::begin(kProperties), std::end(kProperties),
                                             track.property) == std::end(kProperties))
                    err = "expected position, euler or scale, found " + quote(track.property);
            } else if (it.key() == "keys") {
                // read_keys reports its own problems and clears `ok`, so `err` stays empty here
                // and nothing is reported twice.
                read_keys(*it, track, field, binder, ok);
            } else {
                err = "unknown field (a track has path, property and keys)";
            }
            if (!err.empty()) fail(field, err);
        }
        // These two must be present; a track without a path is accepted.
        if (!t.contains("property")) fail(at + ".property", "missing field");
        if (!t.contains("keys")) fail(at + ".keys", "missing field");
        if (ok) clip.tracks.push_back(std::move(track));
    }
}

// Checks of values that a type alone does not catch.
void check(Asset& asset, const Json& values, content::FieldBinder& binder) {
    auto check_file = [&](const std::string& file) {
        if (!below_content(file))
            binder.problem("file", "expected a path below content/, found " + quote(file));
    };
    if (auto* t = dynamic_cast<Texture*>(&asset)) {
        check_file(t->file);
        if (t->checker < 0) binder.problem("checker", "expected 0 or more squares");
    } else if (auto* s = dynamic_cast<SoundClip*>(&asset)) {
        check_file(s->file);
        // Written as a negation so that a NaN fails too.
        if (!(s->length > 0)) binder.problem("length", "expected a length above 0 seconds");
    } else if (auto* m = dynamic_cast<Model*>(&asset)) {
        check_file(m->file);
    } else if (auto* c = dynamic_cast<AnimationClip*>(&asset)) {
        // Comes before the length check, which looks at the tracks read here.
        if (auto it = values.find("tracks"); it != values.end()) read_tracks(*it, *c, binder);
        if (!values.contains("length")) {
            // Without a length the clip plays to its last key.
            double end = 0;
            // back() needs at least one key, which holds because read_tracks stores only tracks
            // whose key list was read without error. Tracks ending at 1.5 and 2 give a length of
            // 2.
            for (const auto& tr : c->tracks) end = std::max(end, tr.keys.back().t);
            if (!c->tracks.empty()) c->length = end;
        }
        if (c->length < 0) binder.problem("length", "expected 0 seconds or more");
    }
}

}  // namespace

void SceneLoader::load_assets(const std::filesystem::path& file) {
    const std::string label = label_for(file);
    load_assets_text(content::read_text_file(file, label), label);
}

// Errors the JSON library throws while the table is read leave as ContentError with the file's
// label, like the loader's own.
void SceneLoader::load_assets_text(std::string_view text, const std::string& file_label) {
    Json doc = content::parse_json(text, file_label);
    try {
        read_assets(doc, file_label);
    } catch (const Json::exception& e) {
        throw ContentError(file_label + ": " + e.what());
    }
}

// Works in three steps: stage every entry under its name, bind and check the fields on fresh
// assets, then commit. Problems are collected and raised after each of the first two steps, so a
// table with any mistake leaves the library as it was.
void SceneLoader::read_assets(const Json& doc, const std::string& label) {
    Problems problems(label);
    if (!doc.is_object()) {
        problems.add("", "the asset table must be an object {\"textures\": {...}, ...}, found " +
                             content::describe(doc));
        problems.raise_if_any();
    }

    std::vector<Staged> staged;
    std::unordered_map<std::string, std::size_t> by_name;
    for (auto section = doc.begin(); section != doc.end(); ++section) {
        const AssetKind* kind = nullptr;
        for (const auto& k : kKinds)
            if (k.table == section.key()) kind = &k;
        if (!kind) {
            std::string hint = content::closest(section.key(), table_names());
            problems.add("", "unknown asset kind " + quote(section.key()) +
                                 (hint.empty() ? "" : " (did you mean " + quote(hint) + "?)"));
            continue;
        }
        if (!section->is_object()) {
            problems.add(section.key(), content::wrong_type("an object of named assets", *section));
            continue;
        }
        for (auto entry = section->begin(); entry != section->end(); ++entry) {
            const std::string& name = entry.key();
            std::string where = section.key() + "." + name;
            if (name.empty()) {
                problems.add(section.key(), "an asset with an empty name");
                continue;
            }
            if (!entry->is_object()) {
                problems.add(where, content::wrong_type("an object of fields", *entry));
                continue;
            }
            std::unique_ptr<Asset> fresh = kind->make();
            fresh->set_name(name);
            Asset* final = fresh.get();
            if (auto seen = by_name.find(name); seen != by_name.end()) {
                // The library has one namespace: the same name twice would hide one of them.
                problems.add(where, "the name is also used by " + staged[seen->second].where);
                continue;
            }
            if (Asset* existing = assets_.find(name)) {
                // The kinds must match because assign casts without a check, and because holders
                // of the old pointer use it as that kind.
                if (std::string_view(content::asset_kind(existing)) != content::asset_kind(final)) {
                    problems.add(where, "the library already has " + quote(name) + " as a " +
                                            content::asset_kind(existing));
                    continue;
                }
                final = existing;
            }
            // An index rather than a pointer, since the vector moves its elements as it grows. It
            // is taken before the push_back, when size() is still the new entry's position.
            // `final` survives such moves because the asset itself stays where it is.
            by_name.emplace(name, staged.size());
            staged.push_back({kind, name, std::move(where), &*entry, std::move(fresh), final});
        }
    }
    // Stops before binding: rejected entries are not in by_name, so references to them would show
    // up as further, misleading errors.
    problems.raise_if_any();

    content::Resolver resolver;
    // Assets exist outside any scene, so no object name can be resolved.
    resolver.object = [](const std::string&) -> GameObject* { return nullptr; };
    // Names in this table come before the library's. Handing out `final` matters for updates: the
    // fresh copy is destroyed at the end, and a reference to it would dangle.
    resolver.asset = [&](const std::string& name) -> Asset* {
        if (auto it = by_name.find(name); it != by_name.end()) return staged[it->second].final;
        return assets_.find(name);
    };
    for (auto& s : staged) {
        content::FieldBinder binder(*s.values, resolver, problems, s.where, "", false);
        s.fresh->fields(binder);
        // fields() never visits "tracks", so without this exception the binder would report it as
        // unknown.
        if (dynamic_cast<AnimationClip*>(s.fresh.get()))
            binder.check_unknown({"tracks"});
        else
            binder.check_unknown({});
        // Needs the bound values, so it follows fields().
        check(*s.fresh, *s.values, binder);
    }
    problems.raise_if_any();

    // Nothing is reported from here on. A new asset moves in with its address unchanged, and an
    // update is copied into the library's object, so references bound earlier hold whatever the
    // order of the entries.
    for (auto& s : staged) {
        if (s.final == s.fresh.get())
            assets_.add(std::move(s.fresh));
        else
            s.kind->assign(*s.final, *s.fresh);
    }
}

}  // namespace cb
