// A running app around scenes built in code, for engine and game tests. Tests drive the
// clock themselves: frames(n) runs n frames of 1/60 s.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/memory_store.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/behaviour.h"

namespace cb::test {

class SceneFixture {
  public:
    using Builder = std::function<void(Scene&)>;

    // Scenes of the build, each made by its builder when loaded.
    explicit SceneFixture(std::vector<std::pair<std::string, Builder>> scenes = {{"main", {}}}) {
        std::vector<std::string> names;
        for (auto& [n, b] : scenes) {
            names.push_back(n);
            builders_[n] = b;
        }
        RuntimeServices services;
        services.store = &store;
        runtime = std::make_unique<Runtime>(
            names, services, [this](Runtime& rt, const std::string& name, int index) {
                auto s = std::make_unique<Scene>(rt, name, index);
                if (auto& b = builders_[name]) b(*s);
                return s;
            });
    }

    void start() { runtime->start(); }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) runtime->frame(dt);
    }
    // Runs frames of 1/60 s until `seconds` of real time have passed.
    void run_for(double seconds, double dt = 1.0 / 60) {
        double end = runtime->time().real_time() + seconds - 1e-9;
        while (runtime->time().real_time() < end) runtime->frame(dt);
    }
    Scene& scene() { return runtime->scene(); }

    MemoryStore store;
    std::unique_ptr<Runtime> runtime;

  private:
    std::map<std::string, Builder> builders_;
};

}  // namespace cb::test
