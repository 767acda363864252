// The advertising service's 26 banner slots and the 8 hide operations that group them.
//
// A slot is a place on screen of one banner size. Each keeps at most one banner view and two
// flags, `<slot>Loaded` and `<slot>Showing`; its show operation reuses a loaded view and
// creates a new one otherwise. The tables are in the order of the service's fields.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "platform/ad_sdk.h"

namespace cb {

// Describes in constant tables where each banner slot sits, what size it has and which operations
// show or hide it. A slot's numeric value is its index into kBannerSlots, whose row gives the
// shape that banner_size turns into an SDK size, along with the position and the names. A
// HideGroup value indexes kHideGroups in the same way, and its row points at the list of slots
// that the operation covers. Both lookups go by position alone, so enumerators and rows must be
// added, removed or reordered together. Nothing here changes at run time; the views and flags live
// in the service.
enum class BannerSlot {
    bannerViewTop,
    bannerViewBottom,
    bannerViewTopLeft,
    bannerViewTopRight,
    bannerViewBottomLeft,
    bannerViewBottomRight,
    bannerViewCenter,
    bannerViewRectangleTop,
    bannerViewRectangleBottom,
    bannerViewRectangleTopLeft,
    bannerViewRectangleTopRight,
    bannerViewRectangleBottomLeft,
    bannerViewRectangleBottomRight,
    bannerViewRectangleCenter,
    // The full-width slots exist only for centre, top and bottom, so the four corner hide groups
    // contain none of them.
    bannerViewFullAdaptiveCentre,
    bannerViewFullAdaptiveTop,
    bannerViewFullAdaptiveBottom,
    // The one slot whose table row has no show operation. It still belongs to the centre hide
    // group.
    bannerViewCustomWidthAdaptiveCentre,
    bannerViewCustomWidthAdaptiveTop,
    bannerViewCustomWidthAdaptiveTopLeft,
    bannerViewCustomWidthAdaptiveTopRight,
    bannerViewCustomWidthAdaptiveBottom,
    bannerViewCustomWidthAdaptiveBottomLeft,
    bannerViewCustomWidthAdaptiveBottomRight,
    // The smart slots come only as top and bottom, so they appear in just those two hide groups.
    bannerViewSmartTop,
    bannerViewSmartBottom,
};
// Must equal the number of BannerSlot enumerators: the last, bannerViewSmartBottom, has value 25.
// It sizes both kBannerSlots and the service's array of slot states. With a new enumerator but an
// old count, indexing by that slot would run past both arrays; with a higher count but no new row,
// the table would end in a zero-filled row with null names.
inline constexpr std::size_t kBannerSlotCount = 26;

enum class BannerShape {
    standard,            // 320 x 50
    medium_rectangle,    // 300 x 250
    adaptive_full,       // anchored adaptive at the screen's width
    adaptive_width_500,  // anchored adaptive at 500 dp
    smart,
};

// Converts a shape to the SDK's size when a size is asked for, so the table itself needs to hold
// only the enum value and can stay constexpr.
inline AdSize banner_size(BannerShape shape) {
    // There is no default case, which lets a compiler that checks enum switches warn when a new
    // shape has no size here.
    switch (shape) {
        case BannerShape::standard:
            return AdSize::banner();
        case BannerShape::medium_rectangle:
            return AdSize::medium_rectangle();
        case BannerShape::adaptive_full:
            return AdSize::anchored_adaptive(AdSize::kFullWidth);
        case BannerShape::adaptive_width_500:
            // The width here and the number in the enumerator's name have to agree; the slots of
            // this shape have no other source for their width.
            return AdSize::anchored_adaptive(500);
        case BannerShape::smart:
            return AdSize::smart();
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer. It falls
    // back to the standard banner so that every path returns a size.
    return AdSize::banner();
}

struct BannerSlotInfo {
    // Repeats the row's own index. banner_slot_info does not compare it with the slot asked for,
    // so a misplaced row would be returned without any error.
    BannerSlot slot;
    const char* name;
    // The slot's name followed by "Loaded", and likewise "Showing" below. The service stores these
    // flags as members of an array element, so the per-slot names that scripts use are spelled out
    // here rather than taken from C++ members.
    const char* loaded_field;
    const char* showing_field;
    BannerShape shape;
    // Also decides the hide group: each slot is listed in the banner_groups array that matches its
    // position. Nothing checks this at compile time, so changing a position means moving the slot
    // to the other array too.
    AdPosition position;
    const char* show_op;  // nullptr: the slot has no show operation, it is only hidden
};

// One row per slot, in enumerator order. The operation names match the service's methods letter
// for letter, including the spelling "Adpative", so a rename has to be made in both places.
inline constexpr std::array<BannerSlotInfo, kBannerSlotCount> kBannerSlots{{
    {BannerSlot::bannerViewTop, "bannerViewTop", "bannerViewTopLoaded", "bannerViewTopShowing",
     BannerShape::standard, AdPosition::top, "showAdMobBannerTop"},
    {BannerSlot::bannerViewBottom, "bannerViewBottom", "bannerViewBottomLoaded",
     "bannerViewBottomShowing", BannerShape::standard, AdPosition::bottom, "showAdMobBannerBottom"},
    {BannerSlot::bannerViewTopLeft, "bannerViewTopLeft", "bannerViewTopLeftLoaded",
     "bannerViewTopLeftShowing", BannerShape::standard, AdPosition::top_left,
     "showAdMobBannerTopLeft"},
    {BannerSlot::bannerViewTopRight, "bannerViewTopRight", "bannerViewTopRightLoaded",
     "bannerViewTopRightShowing", BannerShape::standard, AdPosition::top_right,
     "showAdMobBannerTopRight"},
    {BannerSlot::bannerViewBottomLeft, "bannerViewBottomLeft", "bannerViewBottomLeftLoaded",
     "bannerViewBottomLeftShowing", BannerShape::standard, AdPosition::bottom_left,
     "showAdMobBannerBottomLeft"},
    {BannerSlot::bannerViewBottomRight, "bannerViewBottomRight", "bannerViewBottomRightLoaded",
     "bannerViewBottomRightShowing", BannerShape::standard, AdPosition::bottom_right,
     "showAdMobBannerBottomRight"},
    {BannerSlot::bannerViewCenter, "bannerViewCenter", "bannerViewCenterLoaded",
     "bannerViewCenterShowing", BannerShape::standard, AdPosition::center, "showAdMobBannerCenter"},
    {BannerSlot::bannerViewRectangleTop, "bannerViewRectangleTop", "bannerViewRectangleTopLoaded",
     "bannerViewRectangleTopShowing", BannerShape::medium_rectangle, AdPosition::top,
     "showAdMobRectangleBannerTop"},
    {BannerSlot::bannerViewRectangleBottom, "bannerViewRectangleBottom",
     "bannerViewRectangleBottomLoaded", "bannerViewRectangleBottomShowing",
     BannerShape::medium_rectangle, AdPosition::bottom, "showAdMobRectangleBannerBottom"},
    {BannerSlot::bannerViewRectangleTopLeft, "bannerViewRectangleTopLeft",
     "bannerViewRectangleTopLeftLoaded", "bannerViewRectangleTopLeftShowing",
     BannerShape::medium_rectangle, AdPosition::top_left, "showAdMobRectangleBannerTopLeft"},
    {BannerSlot::bannerViewRectangleTopRight, "bannerViewRectangleTopRight",
     "bannerViewRectangleTopRightLoaded", "bannerViewRectangleTopRightShowing",
     BannerShape::medium_rectangle, AdPosition::top_right, "showAdMobRectangleBannerTopRight"},
    {BannerSlot::bannerViewRectangleBottomLeft, "bannerViewRectangleBottomLeft",
     "bannerViewRectangleBottomLeftLoaded", "bannerViewRectangleBottomLeftShowing",
     BannerShape::medium_rectangle, AdPosition::bottom_left, "showAdMobRectangleBannerBottomLeft"},
    {BannerSlot::bannerViewRectangleBottomRight, "bannerViewRectangleBottomRight",
     "bannerViewRectangleBottomRightLoaded", "bannerViewRectangleBottomRightShowing",
     BannerShape::medium_rectangle, AdPosition::bottom_right,
     "showAdMobRectangleBannerBottomRight"},
    {BannerSlot::bannerViewRectangleCenter, "bannerViewRectangleCenter",
     "bannerViewRectangleCenterLoaded", "bannerViewRectangleCenterShowing",
     BannerShape::medium_rectangle, AdPosition::center, "showAdMobRectangleBannerCenter"},
    {BannerSlot::bannerViewFullAdaptiveCentre, "bannerViewFullAdaptiveCentre",
     "bannerViewFullAdaptiveCentreLoaded", "bannerViewFullAdaptiveCentreShowing",
     BannerShape::adaptive_full, AdPosition::center, "showAdmobAdpativeBannerCenter"},
    {BannerSlot::bannerViewFullAdaptiveTop, "bannerViewFullAdaptiveTop",
     "bannerViewFullAdaptiveTopLoaded", "bannerViewFullAdaptiveTopShowing",
     BannerShape::adaptive_full, AdPosition::top, "showAdmobAdpativeBannerTop"},
    {BannerSlot::bannerViewFullAdaptiveBottom, "bannerViewFullAdaptiveBottom",
     "bannerViewFullAdaptiveBottomLoaded", "bannerViewFullAdaptiveBottomShowing",
     BannerShape::adaptive_full, AdPosition::bottom, "showAdmobAdpativeBannerBottom"},
    {BannerSlot::bannerViewCustomWidthAdaptiveCentre, "bannerViewCustomWidthAdaptiveCentre",
     "bannerViewCustomWidthAdaptiveCentreLoaded", "bannerViewCustomWidthAdaptiveCentreShowing",
     BannerShape::adaptive_width_500, AdPosition::center, nullptr},
    {BannerSlot::bannerViewCustomWidthAdaptiveTop, "bannerViewCustomWidthAdaptiveTop",
     "bannerViewCustomWidthAdaptiveTopLoaded", "bannerViewCustomWidthAdaptiveTopShowing",
     BannerShape::adaptive_width_500, AdPosition::top, "showAdmobAdpativeBannerTopCustomWidth"},
    {BannerSlot::bannerViewCustomWidthAdaptiveTopLeft, "bannerViewCustomWidthAdaptiveTopLeft",
     "bannerViewCustomWidthAdaptiveTopLeftLoaded", "bannerViewCustomWidthAdaptiveTopLeftShowing",
     BannerShape::adaptive_width_500, AdPosition::top_left,
     "showAdmobAdpativeBannerTopLeftCustomWidth"},
    {BannerSlot::bannerViewCustomWidthAdaptiveTopRight, "bannerViewCustomWidthAdaptiveTopRight",
     "bannerViewCustomWidthAdaptiveTopRightLoaded", "bannerViewCustomWidthAdaptiveTopRightShowing",
     BannerShape::adaptive_width_500, AdPosition::top_right,
     "showAdmobAdpativeBannerTopRightCustomWidth"},
    {BannerSlot::bannerViewCustomWidthAdaptiveBottom, "bannerViewCustomWidthAdaptiveBottom",
     "bannerViewCustomWidthAdaptiveBottomLoaded", "bannerViewCustomWidthAdaptiveBottomShowing",
     BannerShape::adaptive_width_500, AdPosition::bottom,
     "showAdmobAdpativeBannerBottomCustomWidth"},
    {BannerSlot::bannerViewCustomWidthAdaptiveBottomLeft, "bannerViewCustomWidthAdaptiveBottomLeft",
     "bannerViewCustomWidthAdaptiveBottomLeftLoaded",
     "bannerViewCustomWidthAdaptiveBottomLeftShowing", BannerShape::adaptive_width_500,
     AdPosition::bottom_left, "showAdmobAdpativeBannerBottomLeftCustomWidth"},
    {BannerSlot::bannerViewCustomWidthAdaptiveBottomRight,
     "bannerViewCustomWidthAdaptiveBottomRight", "bannerViewCustomWidthAdaptiveBottomRightLoaded",
     "bannerViewCustomWidthAdaptiveBottomRightShowing", BannerShape::adaptive_width_500,
     AdPosition::bottom_right, "showAdmobAdpativeBannerBottomRightCustomWidth"},
    {BannerSlot::bannerViewSmartTop, "bannerViewSmartTop", "bannerViewSmartTopLoaded",
     "bannerViewSmartTopShowing", BannerShape::smart, AdPosition::top, "showAdmobSmartBannerTop"},
    {BannerSlot::bannerViewSmartBottom, "bannerViewSmartBottom", "bannerViewSmartBottomLoaded",
     "bannerViewSmartBottomShowing", BannerShape::smart, AdPosition::bottom,
     "showAdmobSmartBannerBottom"},
}};

// Looks the row up by index without a search or range check, so s must be a real enumerator. For
// example, bannerViewRectangleTop has value 7, and row 7 gives medium_rectangle at the top, which
// banner_size turns into 300 x 250. The reference stays valid for the whole run because the table
// is static.
constexpr const BannerSlotInfo& banner_slot_info(BannerSlot s) {
    return kBannerSlots[static_cast<std::size_t>(s)];
}

// The hide operations. hideAllAdmobBanners runs the groups in the order of HideGroup.
enum class HideGroup { top, bottom, bottom_left, bottom_right, centre, top_left, top_right };
// Must match the number of HideGroup enumerators, for the same reason as the slot count above.
inline constexpr std::size_t kHideGroupCount = 7;

namespace banner_groups {
using S = BannerSlot;
// The seven arrays together hold each of the 26 slots exactly once: five each for top and bottom,
// three for each corner and four for the centre. A slot left out would be reached by no hide
// group, and so not by hiding all groups either.
inline constexpr S top[] = {S::bannerViewTop, S::bannerViewRectangleTop,
                            S::bannerViewFullAdaptiveTop, S::bannerViewCustomWidthAdaptiveTop,
                            S::bannerViewSmartTop};
inline constexpr S bottom[] = {S::bannerViewBottom, S::bannerViewRectangleBottom,
                               S::bannerViewFullAdaptiveBottom,
                               S::bannerViewCustomWidthAdaptiveBottom, S::bannerViewSmartBottom};
// Each corner list has one standard, one rectangle and one custom-width slot.
inline constexpr S top_left[] = {S::bannerViewTopLeft, S::bannerViewRectangleTopLeft,
                                 S::bannerViewCustomWidthAdaptiveTopLeft};
inline constexpr S top_right[] = {S::bannerViewTopRight, S::bannerViewRectangleTopRight,
                                  S::bannerViewCustomWidthAdaptiveTopRight};
inline constexpr S bottom_left[] = {S::bannerViewBottomLeft, S::bannerViewRectangleBottomLeft,
                                    S::bannerViewCustomWidthAdaptiveBottomLeft};
inline constexpr S bottom_right[] = {S::bannerViewBottomRight, S::bannerViewRectangleBottomRight,
                                     S::bannerViewCustomWidthAdaptiveBottomRight};
// Includes the custom-width centre slot, although that one has no show operation.
inline constexpr S centre[] = {S::bannerViewCenter, S::bannerViewRectangleCenter,
                               S::bannerViewFullAdaptiveCentre,
                               S::bannerViewCustomWidthAdaptiveCentre};
}  // namespace banner_groups

struct HideGroupInfo {
    HideGroup group;
    // Name of the service method that hides this group, spelled exactly as it is declared there.
    const char* op;
    // A view that owns nothing. It may point at the banner_groups arrays because they have static
    // storage and outlive every use; a span over a local array would dangle. Its length comes from
    // the array, so adding a slot to a list needs no change here.
    std::span<const BannerSlot> slots;
};

// Rows follow the order of HideGroup, which differs from the order in which the arrays are
// declared above. Swapping two rows would make one group's lookup return the other's slots.
inline constexpr std::array<HideGroupInfo, kHideGroupCount> kHideGroups{{
    {HideGroup::top, "hideAdmobTopBanner", banner_groups::top},
    {HideGroup::bottom, "hideAdmobBottomBanner", banner_groups::bottom},
    {HideGroup::bottom_left, "hideAdmobBottomLeftBanner", banner_groups::bottom_left},
    {HideGroup::bottom_right, "hideAdmobBottomRightBanner", banner_groups::bottom_right},
    {HideGroup::centre, "hideAdmobCenterBanner", banner_groups::centre},
    {HideGroup::top_left, "hideAdmobTopLeftBanner", banner_groups::top_left},
    {HideGroup::top_right, "hideAdmobTopRightBanner", banner_groups::top_right},
}};

// Indexes by the enum value, unchecked like banner_slot_info. For example, HideGroup::centre is 4,
// so it yields the fifth row, with hideAdmobCenterBanner and its four slots.
constexpr const HideGroupInfo& hide_group_info(HideGroup g) {
    return kHideGroups[static_cast<std::size_t>(g)];
}

}  // namespace cb
