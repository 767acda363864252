/*
 * Dresses the level scene for the chosen level. The start hook turns the menu's statics into a sky
 * and ambient light, sets the clock running, has position() put the bus on its marker, and strips
 * the scenery in parking mode. Nothing is written back to the statics, and a choice outside the
 * level range leaves the bus where it stands.
 */
#include "level/spoin.h"

#include <string>

#include "platform/context.h"
#include "state/shared_state.h"

namespace cb {

namespace {

// Element i belongs to level i + 1, here and in the parking list below.
constexpr const char* kPkMarkerNames[kLevelsPerMode] = {"pk_sp1", "pk_sp2", "pk_sp3", "pk_sp4",
                                                        "pk_sp5", "pk_sp6", "pk_sp7", "pk_sp8",
                                                        "pk_sp9", "pk_sp10"};
constexpr const char* kPrMarkerNames[kLevelsPerMode] = {"pr_sp1", "pr_sp2", "pr_sp3", "pr_sp4",
                                                        "pr_sp5", "pr_sp6", "pr_sp7", "pr_sp8",
                                                        "pr_sp9", "pr_sp10"};

// The look of a pick-and-drop level. Day and dim decide at once; the evening sky of levels
// 4 and 6 gives way to the parking sky when the mode is parking.
enum class Look { none, day, dim, evening };

// Indexed by the level number itself, hence the extra element 0: level 4 reads element 4, evening.
constexpr Look kPkLook[kLevelsPerMode + 1] = {
    Look::none,  // no pick-and-drop level
    Look::day,     Look::dim, Look::day, Look::evening, Look::dim,
    Look::evening, Look::day, Look::dim, Look::day,     Look::day,
};

struct Sky {
    float ambient;
    int element;  // of skybox1
};
constexpr Sky kDaySky{2.3f, 1};
constexpr Sky kDimSky{0.4f, 0};
constexpr Sky kParkingSky{2.3f, 2};
constexpr Sky kEveningSky{2.3f, 3};

bool in_levels(int n) {
    return n >= 1 && n <= kLevelsPerMode;
}

}  // namespace

void spoin::fields(FieldVisitor& v) {
    v("skybox1", skybox1);
    v("myplayer", myplayer);
    for (int i = 0; i < kLevelsPerMode; ++i) v(kPkMarkerNames[i], pk_sp[i]);
    for (int i = 0; i < kLevelsPerMode; ++i) v(kPrMarkerNames[i], pr_sp[i]);
    v("city", city);
    v("mountains", mountains);
    v("trafic", trafic);
}

void spoin::start() {
    const int pk = mainmanu_shared::pk_levelno;
    // The range check keeps an unexpected level number from reading outside the table.
    const Look look = pk >= 0 && pk <= kLevelsPerMode ? kPkLook[pk] : Look::none;
    // Stays null when no rule below applies, and the scene then keeps its own sky and light.
    const Sky* sky = nullptr;
    if (look == Look::day)
        sky = &kDaySky;
    else if (look == Look::dim)
        sky = &kDimSky;
    else if (mainmanu_shared::formode == 2)
        sky = &kParkingSky;
    else if (look == Look::evening)
        sky = &kEveningSky;
    if (sky) {
        // Set before the list is checked, so the light is right even when the sky is missing.
        ctx().render().set_ambient_intensity(sky->ambient);
        auto element = static_cast<std::size_t>(sky->element);
        // Four skies are scene content the loader cannot count; a short list is logged
        // rather than read past its end.
        if (element < skybox1.size())
            ctx().render().set_sky(skybox1[element]);
        else
            ctx().device().log_error(game_object().path() + ": spoin.skybox1 has " +
                                     std::to_string(skybox1.size()) + " skies, needs 4");
    }
    // The level can be reloaded from a pause, which would otherwise leave the clock stopped.
    ctx().time().set_scale(1);
    position();
    if (mainmanu_shared::formode == 2) {
        trafic->set_active(false);
        city->set_active(false);
        mountains->set_active(false);
    }
}

void spoin::position() {
    const int pk = mainmanu_shared::pk_levelno;
    const int pr = mainmanu_shared::pr_levelno;
    // Pick-and-drop is asked first, so a parking level counts only while pk is 0. With pk 0 and pr
    // 3 the marker is pr_sp[2], the one named "pr_sp3".
    GameObject* marker = in_levels(pk) ? pk_sp[pk - 1] : in_levels(pr) ? pr_sp[pr - 1] : nullptr;
    if (!marker) return;
    myplayer->transform().set_position(marker->transform().position());
    myplayer->transform().set_rotation(marker->transform().rotation());
}

}  // namespace cb
