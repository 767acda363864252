// Determinism of the whole game: the state after a scripted run hashes to the reference kept
// in tests/level/state_hash.txt. The state is what plays: every object of the live scenes that
// carries a behaviour or a physics component (its path, activity and transform, every field of
// those components, with the activity of the objects they name), body velocities, the shared
// statics, the store and the clocks. Meshes, lights and UI layout are left out, so scenery
// added around unchanged play keeps the hash; a change of behaviour shows up as a changed hash,
// which a person accepts (see README).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

#include "app/core/app.h"
#include "app/hosts/headless/headless.h"
#include "citybus_paths.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/temp_dir.h"
#include "platform/assets.h"
#include "platform/behaviour.h"
#include "platform/fields.h"
#include "platform/physics.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

// FNV-1a over the bytes of everything it is given; floats by their bits.
class StateHash final : public FieldVisitor {
  public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    void text(std::string_view s) {
        const std::uint64_t n = s.size();
        bytes(&n, sizeof n);
        bytes(s.data(), s.size());
    }
    template <class T>
    requires std::is_arithmetic_v<T>
    void value(T v) { bytes(&v, sizeof v); }
    void value(Vec2 v) { value(v.x), value(v.y); }
    void value(Vec3 v) { value(v.x), value(v.y), value(v.z); }
    void value(Quat q) { value(q.x), value(q.y), value(q.z), value(q.w); }
    void value(Color c) { value(c.r), value(c.g), value(c.b), value(c.a); }

    static bool plays(const Component& c) {
        return dynamic_cast<const Behaviour*>(&c) || dynamic_cast<const Collider*>(&c) ||
               dynamic_cast<const RigidBody*>(&c);
    }

    void object(const GameObject& o) {
        bool any = false;
        for (const auto& c : o.components()) any = any || plays(*c);
        if (!any) return;
        text(o.path());
        text(o.tag());
        value(o.active_self());
        const Transform& t = o.transform();
        value(t.local_position());
        value(t.local_rotation());
        value(t.local_scale());
        for (const auto& c : o.components()) {
            if (!plays(*c)) continue;
            text(c->type_name());
            value(c->enabled());
            c->fields(*this);
            if (const auto* rb = dynamic_cast<const RigidBody*>(c.get())) {
                value(rb->velocity());
                value(rb->angular_velocity());
            }
        }
    }

    void visit(std::string_view name, FieldRef ref) override {
        text(name);
        std::visit(
            [this](auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, GameObject**>) {
                    text(*r ? (*r)->path() : "none");
                    if (*r) value((*r)->active_self());  // a panel shown or hidden
                } else if constexpr (std::is_same_v<R, std::string*>) {
                    text(*r);
                } else if constexpr (std::is_same_v<R, ComponentRef>) {
                    Component* c = r.get();
                    text(c ? c->game_object().path() + ":" + c->type_name() : "none");
                } else if constexpr (std::is_same_v<R, AssetRef>) {
                    Asset* a = r.get();
                    text(a ? a->name() : "none");
                } else if constexpr (std::is_same_v<R, ListRef>) {
                    const std::size_t n = r.size();
                    value(static_cast<std::uint64_t>(n));
                    for (std::size_t i = 0; i < n; ++i) visit("", r.at(i));
                } else {
                    value(*r);
                }
            },
            ref);
    }

    std::uint64_t result() const { return h_; }

  private:
    std::uint64_t h_ = 1469598103934665603ull;
};

std::uint64_t hash_of(App& app) {
    StateHash h;
    Runtime& rt = app.runtime();
    for (Scene* s : rt.live_scenes()) {
        h.text(s->name());
        for (const auto& o : s->objects()) h.object(*o);
    }
    for (const SharedStatic& st : shared_statics()) {
        h.text(st.name);
        std::visit([&](auto* p) { h.value(*p); }, st.value);
    }
    Store& store = app.store();
    for (const char* k :
         {keys::coins, keys::bonus, keys::levels, keys::levelss, keys::volume_down,
          keys::control_scheme, keys::camera_sensitivity, keys::graphics_quality, keys::help_seen})
        h.value(store.get(k));
    for (int b = 2; b <= 6; ++b) h.value(store.get(keys::bus[b]));
    for (const char* k : keys::control_toggles) h.value(store.get(k));
    h.value(rt.time().time());
    h.value(rt.time().real_time());
    return h.result();
}

std::string hex(std::uint64_t v) {
    std::ostringstream o;
    o << std::hex << v;
    return o.str();
}

TEST(StateHash, TheScriptedRunEndsInTheAcceptedState) {
    const std::filesystem::path tests = CITYBUS_TEST_DIR;
    std::ifstream script_file(tests / "level/state_hash_run.cbs");
    ASSERT_TRUE(script_file);
    std::stringstream text;
    text << script_file.rdbuf();
    auto parsed = parse_script(text.str());
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));

    TempDir dir;
    Options o;
    o.headless = true;
    o.data_dir = dir.path();
    std::ostringstream out, err;
    std::uint64_t got = 0;
    {
        Headless h(o, out, err);
        h.at_end = [&](App& app) { got = hash_of(app); };
        ASSERT_EQ(h.run(std::get<std::vector<ScriptCommand>>(parsed)), 0) << out.str() << err.str();
    }
    ASSERT_NE(got, 0u);

    const std::filesystem::path reference = tests / "level/state_hash.txt";
    if (const char* accept = std::getenv("CITYBUS_ACCEPT_STATE_HASH"); accept && *accept == '1') {
        std::ofstream(reference) << hex(got) << "\n";
        GTEST_SKIP() << "accepted " << hex(got) << " into " << reference;
    }
    std::ifstream ref(reference);
    std::string want;
    ref >> want;
    EXPECT_EQ(hex(got), want) << "the state after " << (tests / "level/state_hash_run.cbs")
                              << " changed; if the game's results are meant to change, accept "
                                 "the new hash as the README says";
}

}  // namespace
}  // namespace cb::test
