#include "engine/runtime.h"

#include <cstdio>

#include "engine/physics_world.h"

namespace cb {

namespace {
// A frame longer than this (a breakpoint, a stalled disk) advances game time by this much
// only, so physics does not try to catch up with seconds of steps at once.
constexpr double kMaxGameDelta = 1.0 / 3.0;
}  // namespace

Runtime::Runtime(std::vector<std::string> build_scenes, RuntimeServices services,
                 SceneFactory factory)
    : build_(std::move(build_scenes)),
      services_(std::move(services)),
      factory_(std::move(factory)) {
    kept_ = std::make_unique<Scene>(*this, "kept", -1);
    kept_->wake();
    scene_ = std::make_unique<Scene>(*this, "", -1);
    live_ = {scene_.get(), kept_.get()};
    device_.on_error = [this](std::string_view m) { emit("error " + std::string(m)); };
    device_.on_call = [this](std::string_view op) { note_call(op); };
    events_.on_click = [this](Button& b) {
        std::string what = "press " + b.game_object().path();
        for (auto& binding : b.on_click) what += " " + binding.handler;
        emit(what);
    };
}

Runtime::~Runtime() {
    // The scene's objects may reach kept objects in on_destroy; the scene goes first.
    live_.clear();
    scene_.reset();
    kept_.reset();
}

void Runtime::emit(const std::string& what) {
    if (trace) trace(what);
}

void Runtime::note_call(std::string_view operation) {
    auto it = calls_.find(operation);
    if (it == calls_.end())
        calls_.emplace(std::string(operation), 1);
    else
        ++it->second;
    emit("call " + std::string(operation));
}

std::string_view Runtime::setting(std::string_view key) const {
    auto it = settings_.find(key);
    return it == settings_.end() ? std::string_view{} : std::string_view{it->second};
}

int Runtime::call_count(std::string_view operation) const {
    auto it = calls_.find(operation);
    return it == calls_.end() ? 0 : it->second;
}

void Runtime::load(std::string_view name) {
    pending_ = std::string(name);
    has_pending_ = true;
}

void Runtime::load(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_.size())) {
        device_.log_error("no scene with build index " + std::to_string(build_index));
        return;
    }
    load(build_[static_cast<std::size_t>(build_index)]);
}

const std::string& Runtime::active_name() const {
    return scene_->name();
}
int Runtime::active_index() const {
    return scene_->build_index();
}

void Runtime::keep_across_loads(GameObject& object) {
    if (&object.scene() == kept_.get()) return;
    kept_->adopt(object, object.scene());
}

void Runtime::start() {
    if (build_.empty()) return;
    do_load(build_.front(), 0);
}

void Runtime::do_load(const std::string& name, int index) {
    if (index < 0)
        for (std::size_t i = 0; i < build_.size(); ++i)
            if (build_[i] == name) index = static_cast<int>(i);
    if (index < 0) {
        device_.log_error("no scene named \"" + name + "\" in the build");
        return;
    }
    // The old scene ends completely (on_disable, on_destroy, its sequences) before the new
    // one is built, as a player would expect from a scene change.
    events_.reset();
    live_ = {kept_.get()};
    scene_.reset();
    fixed_accumulator_ = 0;
    scene_ = factory_(*this, name, index);
    live_ = {scene_.get(), kept_.get()};
    emit("scene " + name);
    if (on_scene_loaded) on_scene_loaded(name);
    scene_->wake();
}

void Runtime::pointer_down(int id, Vec2 at) {
    pointer_queue_.push_back({PointerInput::Kind::down, id, at});
}
void Runtime::pointer_move(int id, Vec2 at) {
    pointer_queue_.push_back({PointerInput::Kind::move, id, at});
}
void Runtime::pointer_up(int id, Vec2 at) {
    pointer_queue_.push_back({PointerInput::Kind::up, id, at});
}

void Runtime::dispatch_input() {
    // In the background (or behind a full-screen ad) the game gets no input.
    if (pause_.paused()) {
        pointer_queue_.clear();
        return;
    }
    auto scenes = live_scenes();
    while (!pointer_queue_.empty()) {
        PointerInput p = pointer_queue_.front();
        pointer_queue_.pop_front();
        switch (p.kind) {
            case PointerInput::Kind::down:
                events_.pointer_down(scenes, input_.screen, p.id, p.at);
                break;
            case PointerInput::Kind::move:
                events_.pointer_move(scenes, input_.screen, p.id, p.at);
                break;
            case PointerInput::Kind::up:
                events_.pointer_up(scenes, input_.screen, p.id, p.at);
                break;
        }
    }
}

void Runtime::frame(double real_dt) {
    // The first frame happens at time 0, so a wait of 0.25 s started there ends at 0.25 s.
    if (time_.frame_count() == 0) real_dt = 0;
    time_.begin_frame(real_dt);
    // 1. SDK callbacks, input.
    if (services_.pump) services_.pump();
    if (pause_.paused()) {
        pointer_queue_.clear();
        return;
    }
    dispatch_input();

    // 2. Fixed steps on game time.
    double game_dt = std::min(real_dt, kMaxGameDelta) * time_.scale();
    time_.advance_game(game_dt);
    fixed_accumulator_ += game_dt;
    const double step = Time::fixed_delta();
    // A tiny tolerance so 0.02 summed from float frame times does not lose a step.
    while (fixed_accumulator_ + 1e-9 >= step) {
        fixed_accumulator_ -= step;
        time_.set_in_fixed(true);
        for (Scene* s : live_scenes()) s->fixed_step(step);
        time_.set_in_fixed(false);
    }

    // 3. start, update, animators.
    for (Scene* s : live_scenes()) s->start_and_update();
    for (Scene* s : live_scenes()) s->advance_animators(game_dt);
    // 4. Sequences and timers.
    for (Scene* s : live_scenes()) s->run_sequences();
    // 5. Late work.
    for (Scene* s : live_scenes()) s->late_update();
    // 6. Structural changes, then the store.
    for (Scene* s : live_scenes()) s->flush_destroyed();
    if (has_pending_) {
        has_pending_ = false;
        do_load(pending_, -1);
    }
    if (services_.commit_store) services_.commit_store();
}

void Runtime::set_pause_reason(PauseReason reason, bool holds) {
    if (!pause_.set(reason, holds)) return;
    const bool paused = pause_.paused();
    emit(paused ? "app pause" : "app resume");
    if (paused) flush_store();
    for (Scene* s : live_scenes()) s->application_pause(paused);
    flush_store();
}

void Runtime::shutdown() {
    flush_store();
}

void Runtime::set_notice(std::string_view source, std::string text) {
    for (auto& [from, shown] : notices_) {
        if (from != source) continue;
        if (shown != text) emit(text.empty() ? "notice cleared" : "notice " + text);
        shown = std::move(text);
        return;
    }
    if (text.empty()) return;
    emit("notice " + text);
    notices_.emplace_back(std::string(source), std::move(text));
}

const std::string& Runtime::notice() const {
    static const std::string none;
    for (auto& [from, text] : notices_)
        if (!text.empty()) return text;
    return none;
}

void Runtime::flush_store() {
    if (services_.flush_store)
        services_.flush_store();
    else if (services_.commit_store)
        services_.commit_store();
}

}  // namespace cb
