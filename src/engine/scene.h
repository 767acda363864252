// A scene: the tree of objects that one scene file creates, their behaviours, their timed
// sequences and timers, and their physics world.
//
// The scene runs the per-object parts of a frame when the runtime calls them, in the order
// of the frame (see runtime.h). Structural changes are deferred: destroy() takes effect in
// flush_destroyed() at the end of the frame, so no list is changed while it is walked.
// Objects and behaviours are visited in load order (parents before children).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/object.h"

namespace cb {

class Animator;
class AudioSource;
class Behaviour;
class Camera;
class PhysicsWorld;
class Scheduler;
class SkyMaterial;
struct ContactEvent;

// The look of a scene as a whole. Each scene has its own, as its file and behaviours set it:
// a scene that loads starts from the defaults, whatever the scene before it showed.
struct SceneLook {
    SkyMaterial* sky = nullptr;  // nullptr: the renderer's default sky
    float ambient = 1;
};

class Scene {
  public:
    Scene(Context& ctx, std::string name, int build_index);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    Context& context() const { return *ctx_; }
    bool live() const { return live_; }

    // Creating. Objects created before wake() get their hooks from wake(); after it, an
    // active new object gets awake and on_enable when its components are added... so code
    // that creates objects at run time adds components first and then calls activate().
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    Component& add_component(GameObject& object, std::unique_ptr<Component> component,
                             std::string type_name);
    // How many components have been added in any scene so far (never 0): what a component
    // finds by walking its object and parents holds until this changes.
    static unsigned components_added() { return components_added_; }
    template <class T>
    T& add(GameObject& object) {
        auto c = std::make_unique<T>();
        T& ref = *c;
        add_component(object, std::move(c), T::kTypeName);
        return ref;
    }
    // Wakes the loaded scene: awake and on_enable for every behaviour of an active object.
    void wake();
    // Gives a run-time created object its activation hooks (objects made after wake()).
    void activate(GameObject& object);

    const std::vector<GameObject*>& roots() const { return roots_; }
    // The object at a '/'-separated path from the scene root, or nullptr.
    GameObject* find(std::string_view path) const;
    // Every behaviour in load order (destroyed ones are gone after the frame's flush).
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::size_t object_count() const { return objects_.size(); }
    // Every camera in load order (the main camera is looked up among these, not all objects).
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // Every sound source in load order: the sound output's walk each frame.
    const std::vector<AudioSource*>& audio_sources() const { return audio_sources_; }

    // The frame's steps for this scene.
    void fixed_step(double dt);
    void start_and_update();
    void advance_animators(double dt);
    void run_sequences();
    void late_update();
    void application_pause(bool paused);
    void flush_destroyed();

    SceneLook& look() { return look_; }
    Scheduler& scheduler() { return *scheduler_; }
    PhysicsWorld& physics() { return *physics_; }

    // Moves a root object with its subtree from `from` into this scene (objects kept across
    // scene loads live in the runtime's own scene).
    void adopt(GameObject& root, Scene& from);

    // Called by GameObject and Component when activity changes.
    void object_activity_changed(GameObject& object, bool active);
    void component_enabled_changed(Component& component);
    void object_destroy_requested() { has_destroyed_ = true; }

  private:
    void destroy_now(GameObject& object);
    void reindex(GameObject& root, Scene& to);
    // The frame's loops walk `running_`, the behaviours that may be active and enabled, in
    // load order: a level keeps hundreds of behaviours in hidden containers, and walking those
    // on every pass would cost more than the work of the ones that run.
    void keep_running(Behaviour& b);
    static bool order_before(std::uint64_t order, const Behaviour* b);
    // Drops what stopped running, and the behaviours `gone` names (destroyed with their object).
    template <class Gone>
    void purge_running(Gone&& gone);
    template <class Hook>
    void each_running(Hook&& hook);

    Context* ctx_;
    std::string name_;
    int build_index_;
    bool live_ = false;
    bool has_destroyed_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Behaviour*> behaviours_;
    // Every behaviour active and enabled is here (and some that stopped, until the purge at
    // the end of the frame); sorted by Behaviour::order_.
    std::vector<Behaviour*> running_;
    std::vector<ContactEvent> contacts_;
    unsigned running_changes_ = 0;
    bool running_stale_ = false;
    std::uint64_t next_order_ = 0;
    static inline unsigned components_added_ = 1;
    std::vector<Animator*> animators_;
    std::vector<Camera*> cameras_;
    std::vector<AudioSource*> audio_sources_;
    SceneLook look_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace cb
