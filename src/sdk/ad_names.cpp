// Names of the ad SDK's enums, as used in records, traces and scripts.
#include "platform/ad_sdk.h"

namespace cb {

// Returns string literals, so the pointer stays valid for the whole run and needs no freeing. The
// names become parts of longer texts elsewhere, such as "rewarded.load", so changing one changes
// those too.
const char* to_string(AdFormat f) {
    switch (f) {
        case AdFormat::banner:
            return "banner";
        case AdFormat::interstitial:
            return "interstitial";
        case AdFormat::rewarded:
            return "rewarded";
        case AdFormat::rewarded_interstitial:
            return "rewarded_interstitial";
        case AdFormat::app_open:
            return "app_open";
    }
    // Reached only by a value outside the cases above, such as one cast from an integer.
    return "unknown";
}

const char* to_string(AdPosition p) {
    switch (p) {
        case AdPosition::top:
            return "top";
        case AdPosition::bottom:
            return "bottom";
        case AdPosition::top_left:
            return "top_left";
        case AdPosition::top_right:
            return "top_right";
        case AdPosition::bottom_left:
            return "bottom_left";
        case AdPosition::bottom_right:
            return "bottom_right";
        case AdPosition::center:
            return "center";
    }
    return "unknown";
}

}  // namespace cb
