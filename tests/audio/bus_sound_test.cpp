// The bus as it is heard, in a running scene with the real physics: the engine's loops follow
// its revolutions (pitch) and the driver's foot (which loop is loud), the air brakes hiss
// when it stops, the doors at the passenger stop. Headless, so
// the sources' state is what is checked; on the loopback device, what is heard.
#include "vehicle/bus_sound.h"

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/fields.h"
#include "platform/vehicle.h"
#include "vehicle/bus_design.h"
#include "vehicle/bus_scene.h"
#include "vehicle/bus_visuals.h"

#ifdef CITYBUS_HAVE_DESKTOP
#include <cmath>

#include "audio/sound_output.h"
#include "audio/wav_file.h"
#include "engine/temp_dir.h"
#include "platform/assets.h"
#include "platform/camera.h"
#include "platform/fields.h"
#endif

namespace cb::test {
namespace {

// Builds a bus scene with a BusSound wired to six audio sources and a passenger panel, then plays
// the driver or the stop and reads what the sources were told to do. Tests change the controls or
// the panel, let time pass with run(), and only then compare volume, pitch and play counts, since
// the sounds react as the scene steps. The loopback test puts tones on the same sources and
// measures the rendered samples instead.
class BusSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture = std::make_unique<SceneFixture>(
            std::vector<std::pair<std::string, SceneFixture::Builder>>{
                {"main", [](Scene& s) {
                     BusScene::build(s);
                     GameObject& bus = *s.find("Bus");
                     BusSound& b = s.add<BusSound>(bus);
                     auto source = [&](const char* name, bool loop) {
                         GameObject& o = s.create_object(name);
                         AudioSource& a = s.add<AudioSource>(o);
                         // The loops play from the start, so the tests tell them apart by volume
                         // and pitch; the one-shot sounds begin with a play count of 0.
                         if (loop) a.play();
                         return &a;
                     };
                     b.idle = source("idle", true);
                     b.pull = source("pull", true);
                     b.coast = source("coast", true);
                     b.air_brake = source("air_brake", false);
                     b.door_open = source("door_open", false);
                     b.door_close = source("door_close", false);
                     b.passenger_panel = &s.create_object("passenger_panel");
                     // Hidden at first, so that showing it in a test is the change that opens the
                     // doors.
                     b.passenger_panel->set_active(false);
                 }}});
        fixture->start();
        run(1);
    }
    BusController& bus() { return bus_of(fixture->scene()); }
    BusSound& sound() { return *fixture->scene().find("Bus")->get_component<BusSound>(); }
    void run(double seconds) { steps(*fixture, seconds); }
    // Sets the controls without moving time. The brake defaults to 0, so drive(1) after a braked
    // drive also lifts the brake.
    void drive(float throttle, float brake = 0) {
        bus().set_engine_running(true);
        bus().set_gear_direction(0);
        bus().set_throttle(throttle);
        bus().set_brake(brake);
    }

    std::unique_ptr<SceneFixture> fixture;
};

TEST_F(BusSoundTest, TheEngineLoopsFollowRevolutionsAndTheDriversFoot) {
    BusSound& s = sound();
    EXPECT_EQ(s.idle->volume(), 0) << "engine off: nothing";
    EXPECT_EQ(s.pull->volume(), 0);
    drive(0);
    run(2);
    // Taken from the pull loop, not the idle loop, as the baseline for the climb in pitch measured
    // on that same loop below.
    const float idle_pitch = s.pull->pitch();
    EXPECT_GT(s.idle->volume(), 0.3f) << "idling";
    EXPECT_LT(s.pull->volume(), 0.05f);
    EXPECT_NEAR(s.idle->pitch(), 1, 0.01f) << "the idle loop is made at idle revolutions";
    // Pitch is the revolutions over kLoopRpm: 1 at kLoopRpm itself, 0.5 at half of it.
    EXPECT_NEAR(s.pull->pitch(), bus().engine_rpm() / BusSound::kLoopRpm, 0.01f);

    // Pulling away in first gear: revolutions and pitch climb with speed.
    drive(1);
    float last_pitch = idle_pitch, last_kmh = 0;
    for (int i = 0; i < 12; ++i) {
        run(0.25);
        // Leaves before the checks once the bus changes gear, since the revolutions drop at an
        // upshift while the speed still climbs. Were first gear never seen, last_pitch would stay
        // at idle_pitch and the check after the loop would fail.
        if (bus().display_gear() != 1) break;
        EXPECT_GT(bus().speed_kmh(), last_kmh);
        EXPECT_NEAR(s.pull->pitch(), bus().engine_rpm() / BusSound::kLoopRpm, 1e-3f);
        EXPECT_GE(s.pull->pitch(), last_pitch) << "at " << bus().speed_kmh() << " km/h";
        last_pitch = s.pull->pitch();
        last_kmh = bus().speed_kmh();
    }
    EXPECT_GT(last_pitch, idle_pitch * 1.3f);
    EXPECT_GT(s.pull->volume(), s.idle->volume()) << "pulling";
    EXPECT_GT(s.pull->volume(), s.coast->volume());
    EXPECT_FLOAT_EQ(s.coast->pitch(), s.pull->pitch()) << "both loops at the same revolutions";

    drive(0);
    run(1);
    EXPECT_GT(s.coast->volume(), s.pull->volume()) << "coasting";

    bus().set_engine_running(false);
    run(3);
    EXPECT_EQ(s.idle->volume() + s.pull->volume() + s.coast->volume(), 0) << "engine off";
}

TEST_F(BusSoundTest, TheAirBrakesHissWhenTheBusComesToAStop) {
    drive(1);
    run(3);
    // The bus must really be moving first, or there would be no stop to hear.
    ASSERT_GT(bus().speed_kmh(), 10);
    drive(0, 0.3f);
    run(0.3);
    EXPECT_FALSE(sound().air_brake->is_playing()) << "still rolling";
    // Steps finely so that the hiss is looked for soon after the stop, while it still plays. The
    // limit of 300 steps, 6 seconds, keeps a bus that never slows from hanging the test.
    for (int i = 0; i < 300 && bus().speed_kmh() > 0.4f; ++i) run(0.02);
    run(0.1);
    EXPECT_TRUE(sound().air_brake->is_playing());
    EXPECT_EQ(sound().air_brake->play_count(), 1u);
    run(5);
    EXPECT_EQ(sound().air_brake->play_count(), 1u) << "standing still is no new stop";
}

TEST_F(BusSoundTest, TheDoorsOpenAtThePassengerStopAndCloseAfterTheBoarding) {
    BusSound& s = sound();
    s.passenger_panel->set_active(true);
    run(0.1);
    EXPECT_TRUE(s.door_open->is_playing());
    EXPECT_EQ(s.door_close->play_count(), 0u);
    s.passenger_panel->set_active(false);
    // The two waits bracket the delay counted from the hiding of the panel: the first check comes
    // 0.5 s before kDoorsCloseAfter, the second 0.1 s after it. The doors member is not set by
    // this test, so the delay alone times the closing.
    run(BusSound::kDoorsCloseAfter - 0.5);
    EXPECT_EQ(s.door_close->play_count(), 0u) << "the passenger is still boarding";
    run(0.6);
    EXPECT_EQ(s.door_close->play_count(), 1u);
    EXPECT_EQ(s.door_open->play_count(), 1u);
}

// With the animated doors, the sounds start with the leaves: opening as the panel shows,
// closing when the leaves start back after their hold.
TEST_F(BusSoundTest, TheDoorSoundsFollowTheAnimatedDoors) {
    Scene& sc = fixture->scene();
    GameObject& v = sc.create_object("visual");
    BusVisuals& visuals = sc.add<BusVisuals>(v);
    // Fills in the references of BusVisuals by field name. The stop panel is the very object
    // BusSound watches, so one set_active reaches both; each other object field gets a new empty
    // object named after the field.
    struct Wire final : FieldVisitor {
        Scene* sc;
        BusController* bus;
        GameObject* panel;
        void visit(std::string_view n, FieldRef r) override {
            if (n == "bus") std::get<ComponentRef>(r).set(bus);
            if (auto** o = std::get_if<GameObject**>(&r))
                **o = n == "stop_panel" ? panel : &sc->create_object(std::string(n));
        }
    } wire;
    wire.sc = &sc;
    wire.bus = &bus();
    wire.panel = sound().passenger_panel;
    // The references are filled in before the object is activated, so the visuals do not start
    // with them unset.
    visuals.fields(wire);
    sc.activate(v);
    BusSound& s = sound();
    s.doors = &visuals;
    run(0.5);
    EXPECT_EQ(s.door_open->play_count() + s.door_close->play_count(), 0u) << "shut";

    s.passenger_panel->set_active(true);
    run(0.1);
    EXPECT_GT(visuals.doors_open(), 0);
    EXPECT_EQ(s.door_open->play_count(), 1u);
    run(3);
    s.passenger_panel->set_active(false);
    run(1);
    EXPECT_EQ(visuals.doors_open(), 1) << "held open after the panel";
    EXPECT_EQ(s.door_close->play_count(), 0u);
    // Waits for the leaves to leave the fully open value of exactly 1, for at most 400 steps or 8
    // seconds; the short run after it gives the sound time to start.
    for (int i = 0; i < 400 && visuals.doors_open() == 1; ++i) run(0.02);
    run(0.04);
    EXPECT_LT(visuals.doors_open(), 1);
    EXPECT_EQ(s.door_close->play_count(), 1u) << "closing";
    run(3);
    EXPECT_EQ(visuals.doors_open(), 0);
    EXPECT_EQ(s.door_open->play_count(), 1u);
    EXPECT_EQ(s.door_close->play_count(), 1u);
}

#ifdef CITYBUS_HAVE_DESKTOP
// What the loopback device hears pulling away, with tones for the loops: the idle loop's a
// tone as much lower than the others' as idle is below their revolutions (as the real loops'
// fundamentals are), so what is heard is one pitch, kHz x rpm / kLoopRpm, through the fade.
TEST_F(BusSoundTest, TheHeardEnginePitchRisesWithSpeed) {
    constexpr double kHz = 440;
    TempDir dir;
    auto tone = [&](const char* file, double hz) {
        // One second of mono samples. At 440 Hz that is a whole number of cycles, so the loop
        // joins without a jump.
        WavSound w{22050, 1, {}};
        for (int i = 0; i < w.rate; ++i)
            w.samples.push_back(
                static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * i / w.rate)));
        write_wav(dir / file, w);
    };
    const float idle_rpm = BusDesign::city_bus().idle_rpm;
    // Were idle at half of kLoopRpm, this file would hold 220 Hz and play at pitch 1, while the
    // 440 Hz loops at pitch 0.5 would also sound at 220 Hz.
    tone("idle.wav", kHz * idle_rpm / BusSound::kLoopRpm);
    tone("loop.wav", kHz);
    SoundClip idle_clip, loop_clip;
    idle_clip.file = "idle.wav";
    loop_clip.file = "loop.wav";
    struct SetClip final : FieldVisitor {
        SoundClip* clip;
        void visit(std::string_view n, FieldRef r) override {
            if (n == "clip") std::get<AssetRef>(r).set(clip);
            if (n == "loop") *std::get<bool*>(r) = true;
        }
    };
    SetClip set_idle, set_loop;
    set_idle.clip = &idle_clip;
    set_loop.clip = &loop_clip;
    sound().idle->fields(set_idle);
    sound().pull->fields(set_loop);
    sound().coast->fields(set_loop);
    SoundOutput out(dir.path(), {}, SoundOutput::Device::loopback);
    if (!out.open()) GTEST_SKIP() << "no OpenAL loopback device";

    // The heard frequency over the last `seconds` of a run and the revolutions at its middle.
    struct Heard {
        double hz, rpm;
    };
    // Advances the game, hands its state to the output and renders the same fiftieth of a second
    // of sound, so heard time and game time stay level. For 0.4 s that is 20 steps, with the
    // revolutions read at step 10.
    auto hear = [&](double seconds) {
        std::vector<std::int16_t> lr;
        const long n = std::lround(seconds / 0.02);
        double rpm = 0;
        for (long i = 0; i < n; ++i) {
            fixture->runtime->frame(0.02);
            out.sync(*fixture->runtime);
            auto part = out.render(SoundOutput::kLoopbackRate / 50);
            lr.insert(lr.end(), part.begin(), part.end());
            if (i == n / 2) rpm = bus().engine_rpm();
        }
        int crossings = 0;
        // Counts sign changes in the left channel, the even samples. A cycle has two: 440 Hz over
        // 0.4 s gives 352 crossings, and 352 / 2 / 0.4 is 440. One crossing more or less shifts
        // the result by 1.25 Hz.
        for (std::size_t i = 2; i < lr.size(); i += 2)
            if ((lr[i] >= 0) != (lr[i - 2] >= 0)) ++crossings;
        return Heard{crossings / 2.0 / seconds, rpm};
    };
    drive(0);
    // This second is thrown away: it lets the engine settle at idle and the loops fade in before
    // the measured stretch.
    hear(1);
    const Heard idling = hear(0.4);
    EXPECT_NEAR(idling.hz, kHz * idling.rpm / BusSound::kLoopRpm, 6);
    drive(1);
    Heard last = idling;
    for (int i = 0; i < 6; ++i) {
        const Heard now = hear(0.4);
        if (bus().display_gear() != 1) break;
        // The margin is twice that at idle, because the revolutions climb within the window and
        // the value at its middle stands for all of it.
        EXPECT_NEAR(now.hz, kHz * now.rpm / BusSound::kLoopRpm, 12) << i;
        // Only a clear rise in revolutions has to be heard as a higher tone; a smaller one could
        // be lost in the counting of crossings.
        if (now.rpm > last.rpm + 50) {
            EXPECT_GT(now.hz, last.hz) << i;
        }
        last = now;
    }
    EXPECT_GT(last.hz, idling.hz * 1.3) << "first gear pulling away";
}
#endif

}  // namespace
}  // namespace cb::test
