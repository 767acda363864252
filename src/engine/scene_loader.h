// Builds scenes from their JSON files in content/scenes/, and fills the asset library from
// the asset table (content/assets.json).
//
// A scene file is {"objects": [...]}; each object has "name" (required, no '/', unique
// among its siblings), and optionally "tag", "active" (default true), "position",
// "rotation" (Euler degrees), "scale", "components" and "children". A component is
// {"type": <registered type name>, "enabled": false (optional), <field>: <value>...}.
//
// Loading runs in two passes: every object and component is created first, then the
// fields are bound through each component's fields() declaration, so a reference may name
// an object further down the file. References are paths from the scene root
// ("Canvas/panel"), components by the path of the object that carries them, assets by
// name. A behaviour's references are required (game code never tests them); the engine's
// own components and the assets may leave theirs out (a mesh without a material, a sprite
// drawn as an icon). Plain values are optional and keep their defaults. A key no field
// declares is an error. A Button's "on_click" lists handlers, each "behaviour.handler"
// (the one behaviour of that type in the scene) or {"target": path, "handler": ...}.
//
// Every mistake is a ContentError naming the file, the object path, the component and the
// field; the mistakes of a file come together, one a line (fields are not bound when an
// object or component had to be left out, as its references would only add noise). The
// returned scene is built but not woken: the runtime calls Scene::wake(), so no hook runs
// during load.
#pragma once

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/asset_library.h"
#include "engine/content_error.h"
#include "engine/registry.h"
#include "engine/scene.h"

namespace cb {

class SceneLoader {
  public:
    SceneLoader(const Registry& registry, AssetLibrary& assets, std::filesystem::path content_dir);
    ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // Reads an asset table into the library. Assets may name other assets of the same table
    // or of earlier ones. A name already in the library is updated in place (what points at
    // it stays valid); a table with any mistake changes nothing.
    void load_assets(const std::filesystem::path& file);
    void load_assets_text(std::string_view text, const std::string& file_label);

    // Builds scene `name` from content_dir/scenes/<name>.json. The file is read and parsed
    // once; later loads of the same scene build from the kept document.
    std::unique_ptr<Scene> load(Context& ctx, const std::string& name, int build_index);
    // Starts reading and parsing these scenes (and the files they include) on a worker
    // thread, in this order, so that their first load() only builds; that load() waits for
    // the reading if it is not done, and reports a mistake in a file as it would have.
    // Scenes read or being read already are skipped; a closing loader stops its reading.
    void preload(const std::vector<std::string>& names);
    // Builds a scene from text (tests, tools); nothing is cached.
    std::unique_ptr<Scene> load_text(Context& ctx, std::string_view text,
                                     const std::string& file_label, const std::string& name,
                                     int build_index);

  private:
    std::unique_ptr<Scene> build(Context& ctx, const nlohmann::json& doc, const std::string& label,
                                 const std::string& name, int build_index);
    void read_assets(const nlohmann::json& doc, const std::string& label);
    // How messages name a file: relative to the folder above content/ when inside it.
    std::string label_for(const std::filesystem::path& file) const;
    std::filesystem::path scene_file(const std::string& name) const;

    const Registry& registry_;
    AssetLibrary& assets_;
    std::filesystem::path content_dir_;
    struct Parsed {
        std::shared_ptr<const nlohmann::json> doc;
        std::string label;  // the file, and the files it includes
    };
    // Reads and parses a scene file with its includes. Touches nothing of the loader but
    // what construction set, so workers may call it.
    Parsed read_scene(const std::string& name, const std::atomic<bool>* stop) const;

    std::map<std::string, Parsed, std::less<>> parsed_;
    // Declared before the workers: they read it until they are joined.
    std::atomic<bool> stop_{false};
    std::map<std::string, std::future<Parsed>, std::less<>> reading_;
    std::vector<std::thread> workers_;
};

}  // namespace cb
