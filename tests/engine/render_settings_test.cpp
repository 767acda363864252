// The sky and ambient light belong to the scene that set them: a dim level does not leave the
// menu dark, and a scene that loads again sets its own look again.
#include "platform/render_settings.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/assets.h"

namespace cb::test {
namespace {

// Sets the scene's look when it starts, as the level's spawn chooser does.
struct DimSky : Behaviour {
    static constexpr const char* kTypeName = "DimSky";
    SkyMaterial* sky = nullptr;
    void start() override {
        ctx().render().set_sky(sky);
        ctx().render().set_ambient_intensity(0.3f);
    }
};

TEST(SceneLook, EachSceneShowsItsOwnSkyAndAmbient) {
    SkyMaterial night;
    SceneFixture f({{"menu", {}}, {"level", [&](Scene& s) {
                                       s.add<DimSky>(s.create_object("spawn")).sky = &night;
                                   }}});
    RenderSettings& render = f.runtime->render();
    f.start();
    f.frames(1);
    EXPECT_EQ(render.sky(), nullptr);
    EXPECT_EQ(render.ambient_intensity(), 1);

    f.runtime->load("level");
    f.frames(2);
    EXPECT_EQ(render.sky(), &night);
    EXPECT_EQ(render.ambient_intensity(), 0.3f);

    // Back to the menu: its own look, not the level's.
    f.runtime->load("menu");
    f.frames(2);
    EXPECT_EQ(render.sky(), nullptr);
    EXPECT_EQ(render.ambient_intensity(), 1);

    // The menu may set a look of its own; the level sets its own again when it loads.
    SkyMaterial day;
    render.set_sky(&day);
    render.set_ambient_intensity(0.8f);
    f.runtime->load("level");
    f.frames(2);
    EXPECT_EQ(render.sky(), &night);
    EXPECT_EQ(render.ambient_intensity(), 0.3f);
    f.runtime->load("menu");
    f.frames(2);
    EXPECT_EQ(render.sky(), nullptr);
}

}  // namespace
}  // namespace cb::test
