// What the running app hands its behaviours. One per app; a behaviour reaches it as ctx().
#pragma once

#include <string_view>

#include "platform/ad_sdk.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/consent_sdk.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/render_settings.h"
#include "platform/scenes.h"
#include "platform/store.h"
#include "platform/time.h"

namespace cb {

class Context {
  public:
    virtual ~Context() = default;
    virtual Time& time() = 0;
    virtual Scenes& scenes() = 0;
    virtual Store& store() = 0;
    virtual Device& device() = 0;
    virtual Audio& audio() = 0;
    virtual RenderSettings& render() = 0;
    virtual Input& input() = 0;
    virtual Assets& assets() = 0;
    virtual AdSdk& ad_sdk() = 0;
    virtual ConsentSdk& consent() = 0;
    // A setting of the build from content/settings.json ("store_url", "privacy_url"), or "".
    virtual std::string_view setting(std::string_view key) const = 0;
    // Counts a call of a service operation ("AdsManager.showAdmobInterstitial") for scripts
    // and the trace.
    virtual void note_call(std::string_view operation) = 0;
};

}  // namespace cb
