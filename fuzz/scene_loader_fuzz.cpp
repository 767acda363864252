// libFuzzer target for content files: every input is loaded as a scene and as an asset
// table. Loading must succeed or fail with a ContentError; any other exception, a crash or a
// sanitizer report is a bug. Scenes are built but not woken, so only the loader runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/memory_store.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/ui.h"

namespace {

// A behaviour with a field of every kind, nested lists included, and two handlers.
class Probe final : public cb::Behaviour {
  public:
    static constexpr const char* kTypeName = "Probe";
    cb::GameObject* target = nullptr;
    cb::Animator* anim = nullptr;
    cb::Label* label = nullptr;
    cb::Material* mat = nullptr;
    cb::Sprite* sprite = nullptr;
    std::vector<cb::GameObject*> items;
    std::vector<std::vector<int>> grid;
    std::vector<cb::Color> colors;
    std::vector<std::string> names;
    int count = 0;
    float speed = 1;
    double ratio = 0.5;
    bool flag = false;
    std::string text;
    cb::Vec2 v2;
    cb::Vec3 v3;
    cb::Color tint;

    void fields(cb::FieldVisitor& v) override {
        v("target", target);
        v("anim", anim);
        v("label", label);
        v("mat", mat);
        v("sprite", sprite);
        v("items", items);
        v("grid", grid);
        v("colors", colors);
        v("names", names);
        v("count", count);
        v("speed", speed);
        v("ratio", ratio);
        v("flag", flag);
        v("text", text);
        v("v2", v2);
        v("v3", v3);
        v("tint", tint);
    }
    void handlers(cb::HandlerVisitor& h) override {
        h("go", &Probe::go);
        h("stop", &Probe::stop);
    }
    void go() { ++count; }
    void stop() { --count; }
};

constexpr const char* kAssets = R"({
  "textures": {"tex1": {"file": "textures/a.png"}},
  "materials": {"mat1": {"main_texture": "tex1"}},
  "sprites": {"lock": {"icon": "lock"}},
  "clips": {"door": {"tracks": [{"property": "euler", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]}]}},
  "sounds": {"horn": {"file": "sounds/horn.wav"}},
  "models": {"bus": {"file": "models/bus.glb"}},
  "skies": {"day": {}}
})";

struct World {
    World() {
        cb::register_engine_components(registry);
        registry.add<Probe>();
        cb::RuntimeServices services;
        services.store = &store;
        runtime = std::make_unique<cb::Runtime>(std::vector<std::string>{"fuzz"}, services,
                                                [](cb::Runtime& rt, const std::string& n, int i) {
                                                    return std::make_unique<cb::Scene>(rt, n, i);
                                                });
        loader = std::make_unique<cb::SceneLoader>(registry, runtime->asset_library(), "content");
        loader->load_assets_text(kAssets, "assets.json");
    }
    cb::Registry registry;
    cb::MemoryStore store;
    std::unique_ptr<cb::Runtime> runtime;
    std::unique_ptr<cb::SceneLoader> loader;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto scene = world.loader->load_text(*world.runtime, text, "fuzz.json", "fuzz", 0);
    } catch (const cb::ContentError&) {
    }
    // A library of its own each time, so inputs do not pile assets up across runs.
    cb::AssetLibrary assets;
    cb::SceneLoader tables(world.registry, assets, "content");
    try {
        tables.load_assets_text(kAssets, "assets.json");
        tables.load_assets_text(text, "fuzz.json");
    } catch (const cb::ContentError&) {
    }
    return 0;
}
