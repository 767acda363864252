// One place in the advertising service's stock of full-screen ads: an interstitial slot, the
// rewarded interstitial, the rewarded video or the app-open ad. `Loaded` mirrors whether the
// slot holds an ad (it may since have expired; ask ready()), so scripts can read it as a field.
#pragma once

#include <memory>
#include <utility>

namespace cb {

template <class Ad>
struct FullScreenSlot {
    std::shared_ptr<Ad> ad;
    bool Loaded = false;

    void hold(std::shared_ptr<Ad> a) {
        ad = std::move(a);
        Loaded = ad != nullptr;
    }
    // Lets go of the ad without destroying it (the SDK is done with it).
    void empty() {
        ad.reset();
        Loaded = false;
    }
    void destroy() {
        if (ad) ad->destroy();
        empty();
    }
    bool ready() const { return ad && ad->can_show(); }
};

}  // namespace cb
