// A running app for the advertising service's tests: the scripted ad SDK, a consent service
// whose answer the test sets, a memory store, and two scenes. "start" holds the service's
// object hidden, as the start screen does, until create_service() shows it; "mainmanu" is
// empty unless the test gives it a builder. Frames are 1/60 s; game and real time advance
// together unless the test changes the time scale or pauses the app.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "ads/fake_ad_sdk.h"
#include "engine/memory_store.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/consent_sdk.h"
#include "state/shared_state.h"

namespace cb::test {

class FakeConsent final : public ConsentSdk {
  public:
    void request_consent_info_update(const ConsentRequest&, ConsentCallback done) override {
        info_requests.push_back(std::move(done));
    }
    void load_and_show_consent_form_if_required(ConsentCallback dismissed) override {
        forms.push_back(std::move(dismissed));
    }
    bool can_request_ads() const override { return allowed; }

    bool allowed = true;
    std::vector<ConsentCallback> info_requests;
    std::vector<ConsentCallback> forms;
};

class AdsFixture {
  public:
    using Builder = std::function<void(Scene&)>;

    // `settings` sets the service's designer fields before it wakes.
    explicit AdsFixture(std::function<void(AdsManager&)> settings = {}, Builder mainmanu = {})
        : settings_(std::move(settings)), mainmanu_(std::move(mainmanu)) {
        reset_shared_state();
        RuntimeServices services;
        services.store = &store;
        services.ad_sdk = &sdk;
        services.consent = &consent;
        services.pump = [this] { sdk.pump(); };
        runtime =
            std::make_unique<Runtime>(std::vector<std::string>{"start", "mainmanu"}, services,
                                      [this](Runtime& rt, const std::string& name, int index) {
                                          auto s = std::make_unique<Scene>(rt, name, index);
                                          if (name == "start") {
                                              GameObject& o = s->create_object("admanager");
                                              o.set_active(false);
                                              AdsManager& m = s->add<AdsManager>(o);
                                              if (settings_) settings_(m);
                                              admanager = &o;
                                          } else if (name == "mainmanu" && mainmanu_) {
                                              mainmanu_(*s);
                                          }
                                          return s;
                                      });
    }
    ~AdsFixture() {
        runtime.reset();
        reset_shared_state();
    }

    // Launches into "start" with the service's object still hidden.
    void start() {
        if (started_) return;
        started_ = true;
        runtime->start();
    }
    // Launches (if not yet) and shows the service's object: the service wakes and
    // initializes.
    AdsManager& create_service() {
        start();
        admanager->set_active(true);
        frames(1);
        return *AdsManager::instance;
    }
    // The SDK reports initialization done; delivered in the next frame.
    void finish_init() {
        sdk.finish_init();
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime->frame(1.0 / 60);
    }
    void run_for(double seconds) {
        double end = runtime->time().real_time() + seconds - 1e-9;
        while (runtime->time().real_time() < end) runtime->frame(1.0 / 60);
    }
    AdsManager& ads() { return *AdsManager::instance; }
    EngineDevice& device() { return runtime->engine_device(); }
    int calls(std::string_view op) const { return runtime->call_count(op); }

    // Declared before the runtime so they outlive it: the service uses them to its end.
    FakeAdSdk sdk;
    FakeConsent consent;
    MemoryStore store;
    std::unique_ptr<Runtime> runtime;
    GameObject* admanager = nullptr;

  private:
    std::function<void(AdsManager&)> settings_;
    Builder mainmanu_;
    bool started_ = false;
};

}  // namespace cb::test
