// Sound output following the scenes' sound sources, on OpenAL's loopback device (no sound
// card needed): what starts, restarts, stops, loops and how loud, and what a listener at the
// main camera hears of spatial sources (distance, left and right, doppler), measured in the
// mixed samples.
#ifdef CITYBUS_HAVE_DESKTOP

#include "audio/sound_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/core/field_access.h"
#include "audio/wav_file.h"
#include "engine/fixture.h"
#include "engine/temp_dir.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/fields.h"

namespace cb::test {
namespace {

// Drives AudioSource objects in a small scene and checks what SoundOutput makes of them. A test
// changes a source, and frame() advances the game and then syncs the output, which is when the
// change arrives. Some tests then ask the output how many voices play and how loud; others go
// through hear(), which renders the mix and passes it to measure() for level and frequency. The
// WAV test at the end needs no device, as it only gives broken bytes to the parser.
constexpr double kToneHz = 440;

// Seconds of a 440 Hz tone as 16-bit mono PCM at 22050 Hz.
void write_tone(const std::filesystem::path& file, double seconds) {
    WavSound s;
    s.rate = 22050;
    s.channels = 1;
    const auto n = static_cast<std::size_t>(seconds * s.rate);
    // The peak of 8000 is about a quarter of the 16-bit range, so two such tones added together do
    // not clip.
    for (std::size_t i = 0; i < n; ++i)
        s.samples.push_back(static_cast<std::int16_t>(
            8000 * std::sin(2 * M_PI * kToneHz * static_cast<double>(i) / s.rate)));
    write_wav(file, s);
}

// Sets the clip through the field of that name. The assertion returns from this helper only, so a
// missing field marks the test failed but the test runs on.
void set_clip(AudioSource& s, SoundClip* clip) {
    auto f = find_field(s, "clip");
    ASSERT_TRUE(f);
    std::get<AssetRef>(*f).set(clip);
}
void set_flag(AudioSource& s, std::string_view name, bool on) {
    auto f = find_field(s, name);
    ASSERT_TRUE(f) << name;
    *std::get<bool*>(*f) = on;
}

struct Levels {
    double left = 0, right = 0;  // RMS of each channel, 0..1
    double hz = 0;               // from the zero crossings of both channels' sum
};
// Takes interleaved left and right samples. With two sign changes a cycle, 0.3 s of 440 Hz gives
// 264 crossings, and 264 / 2 / 0.3 is 440. Empty input returns zeros instead of dividing by zero.
Levels measure(const std::vector<std::int16_t>& lr) {
    Levels m;
    const std::size_t frames = lr.size() / 2;
    if (frames == 0) return m;
    int crossings = 0;
    double last = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = lr[2 * i] / 32768.0, r = lr[2 * i + 1] / 32768.0;
        m.left += l * l;
        m.right += r * r;
        // The sum carries the tone whichever side it is on, where a single channel might be almost
        // silent.
        const double sum = l + r;
        if (i > 0 && (sum >= 0) != (last >= 0)) ++crossings;
        last = sum;
    }
    m.left = std::sqrt(m.left / static_cast<double>(frames));
    m.right = std::sqrt(m.right / static_cast<double>(frames));
    m.hz = crossings / 2.0 / (static_cast<double>(frames) / SoundOutput::kLoopbackRate);
    return m;
}

// Sets up one main camera as the listener and two sources that share a tone. The tone file is
// written before anything can play it.
class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        write_tone(dir / "tone.wav", 3.0);
        tone.file = "tone.wav";
        tone.length = 3.0;
        tone.set_name("tone");
        missing.file = "none.wav";
        missing.set_name("missing");
        output = std::make_unique<SoundOutput>(
            dir.path(), [this](const std::string& m) { errors.push_back(m); },
            SoundOutput::Device::loopback);
        // Skipping here also skips the test's body, so the camera and source pointers that are
        // still null are not used.
        if (!output->open()) GTEST_SKIP() << "no OpenAL loopback device";
        fixture.start();
        auto& cam = fixture.scene().create_object("camera");
        cam.set_tag("MainCamera");
        camera = &fixture.scene().add<Camera>(cam);
        fixture.scene().activate(cam);
        horn = &add_source(&tone);
        bell = &add_source(&tone);
    }
    AudioSource& add_source(SoundClip* clip) {
        auto& o = fixture.scene().create_object("source");
        auto& s = fixture.scene().add<AudioSource>(o);
        set_clip(s, clip);
        fixture.scene().activate(o);
        return s;
    }
    // The game steps before the sync, so the output sees what this very frame changed.
    void frame(double dt = 1.0 / 60) {
        fixture.frames(1, dt);
        output->sync(*fixture.runtime);
    }
    // Plays `s` alone for half a second of game time and measures the last part.
    Levels hear(AudioSource& s, const std::function<void(double t)>& move = {}) {
        // The loop flag stays set on the source after the call; only the playing is undone at the
        // end.
        set_flag(s, "loop", true);
        s.play();
        const double dt = 1.0 / 50;
        std::vector<std::int16_t> heard;
        for (int i = 0; i < 25; ++i) {
            if (move) move(i * dt);
            frame(dt);
            auto part = output->render(static_cast<int>(SoundOutput::kLoopbackRate * dt));
            // Of the 25 steps of 20 ms the first 10 are dropped, so the start of the sound does
            // not count; 0.3 s are measured.
            if (i >= 10) heard.insert(heard.end(), part.begin(), part.end());
        }
        // The extra frame passes the stop on to the output, so the next measurement starts from
        // silence.
        s.stop();
        frame();
        return measure(heard);
    }

    // Members are destroyed in reverse order: the scene with its sources goes first, then the
    // output, then the clips and the directory they came from.
    TempDir dir;
    SoundClip tone, missing;
    std::vector<std::string> errors;
    std::unique_ptr<SoundOutput> output;
    SceneFixture fixture;
    Camera* camera = nullptr;
    AudioSource* horn = nullptr;
    AudioSource* bell = nullptr;
};

TEST_F(Sound, SourcesPlayAndStop) {
    frame();
    EXPECT_EQ(output->playing(), 0);
    horn->play();
    frame();
    EXPECT_EQ(output->playing(), 1);
    bell->play();
    frame();
    EXPECT_EQ(output->playing(), 2);
    horn->stop();
    frame();
    EXPECT_EQ(output->playing(), 1);
    // A source without a voice reports -1, which differs from the 0 of one playing at no volume.
    EXPECT_EQ(output->volume_of(*horn), -1);
}

TEST_F(Sound, PlayingAgainRestartsTheSoundOnItsVoice) {
    horn->play();
    frame();
    horn->play();
    frame();
    horn->play();
    frame();
    EXPECT_EQ(output->playing(), 1);
}

TEST_F(Sound, HidingTheObjectStopsItsSound) {
    // Looped, so that the sound cannot end by itself and pass for one that was stopped.
    set_flag(*horn, "loop", true);
    horn->play();
    frame();
    ASSERT_EQ(output->playing(), 1);
    horn->game_object().set_active(false);
    frame();
    EXPECT_EQ(output->playing(), 0);
}

TEST_F(Sound, VolumeIsTheSourcesTimesTheMasterVolume) {
    struct Case {
        float source, master;
        // The product scaled to 128: a source at 1 under a master of 0.25 gives 32.
        int expected;  // of 128
    } cases[] = {{1, 1, 128}, {0.5f, 1, 64}, {1, 0.25f, 32}, {1, 0, 0}};
    for (const auto& c : cases) {
        horn->set_volume(c.source);
        fixture.runtime->audio().set_master_volume(c.master);
        horn->play();
        frame();
        EXPECT_EQ(output->volume_of(*horn), c.expected) << c.source << " x " << c.master;
    }
}

TEST_F(Sound, AClipThatCannotBeReadIsReportedOnceAndStaysSilent) {
    AudioSource& broken = add_source(&missing);
    broken.play();
    frame();
    broken.play();
    frame();
    EXPECT_EQ(output->playing(), 0);
    ASSERT_EQ(errors.size(), 1u);
    // The report names the clip, "missing", and not only its file, "none.wav".
    EXPECT_NE(errors[0].find("missing"), std::string::npos);
}

TEST_F(Sound, ASceneLoadStopsTheOldScenesSounds) {
    set_flag(*horn, "loop", true);
    horn->play();
    frame();
    ASSERT_EQ(output->playing(), 1);
    output->forget_scene_objects(&fixture.runtime->kept());
    // Checked without a frame() in between: the voices must be gone at once, not at the next sync.
    EXPECT_EQ(output->playing(), 0);
}

TEST_F(Sound, PausingHoldsTheMixAndResumes) {
    set_flag(*horn, "loop", true);
    horn->play();
    frame();
    fixture.runtime->set_paused(true);
    frame();
    EXPECT_EQ(output->playing(), 0);
    // Rendering goes on during the pause and must yield near silence; the voice then comes back
    // without a new play().
    EXPECT_LT(measure(output->render(4410)).left, 1e-4);
    fixture.runtime->set_paused(false);
    frame();
    EXPECT_EQ(output->playing(), 1);
}

TEST_F(Sound, PitchScalesTheHeardFrequency) {
    for (float pitch : {0.5f, 1.0f, 1.6f}) {
        horn->set_pitch(pitch);
        EXPECT_NEAR(hear(*horn).hz, kToneHz * pitch, kToneHz * pitch * 0.03) << pitch;
    }
}

TEST_F(Sound, ASpatialSourceFadesWithDistanceFromTheMainCamera) {
    set_flag(*horn, "spatial", true);
    auto at = [&](float metres) {
        horn->transform().set_position({0, 0, metres});
        const Levels m = hear(*horn);
        return m.left + m.right;
    };
    // Full volume within min_distance, then min_distance / distance: the train (15 m, as the
    // crossing's scene has it) at 120 m is an eighth of what it is at 15 m.
    struct Case {
        // Only the ratio of the two levels is compared, so the absolute loudness drops out. With a
        // min_distance of 10, 20 m gives 10 / 20 = 0.5, while 3 m lies inside it and stays at full
        // volume.
        float min_distance, near, far;
        double ratio;
    } cases[] = {{15, 15, 120, 1.0 / 8}, {10, 10, 80, 1.0 / 8}, {10, 10, 20, 0.5}, {10, 10, 3, 1}};
    for (const auto& c : cases) {
        *std::get<float*>(*find_field(*horn, "min_distance")) = c.min_distance;
        EXPECT_NEAR(at(c.far) / at(c.near), c.ratio, 0.01) << c.min_distance << " m, " << c.far;
    }
    // A source that is not spatial sounds the same anywhere.
    const double near = at(10);
    set_flag(*horn, "spatial", false);
    EXPECT_NEAR(at(80) / near, 1.0, 0.02);
}

TEST_F(Sound, TheSideASourceIsHeardOnFollowsTheCamerasHeading) {
    set_flag(*horn, "spatial", true);
    horn->transform().set_position({20, 0, 0});
    struct Case {
        float yaw;  // degrees, the camera's turn about up
        bool right;
    } cases[] = {{0, true}, {180, false}, {-90, true}, {90, false}};
    // At yaw 90 the camera looks along +x, straight at the source: centred, not louder left.
    for (const auto& c : cases) {
        camera->transform().set_rotation(Quat::euler({0, c.yaw, 0}));
        const Levels m = hear(*horn);
        // At either quarter turn the source lies straight ahead or straight behind, so both ears
        // hear it alike and the case's side is not used.
        if (c.yaw == 90 || c.yaw == -90) {
            EXPECT_NEAR(m.left / m.right, 1.0, 0.05) << c.yaw;
            continue;
        }
        EXPECT_GT(c.right ? m.right / m.left : m.left / m.right, 2.0) << c.yaw;
    }
}

TEST_F(Sound, AMovingSourceIsHeardWithDoppler) {
    set_flag(*horn, "spatial", true);
    set_flag(*horn, "loop", true);
    struct Case {
        float speed;  // m/s along +z, the camera at the origin looking along +z
        float start;
        double expected;
    } cases[] = {{-30, 60, 343.3 / (343.3 - 30)}, {30, 10, 343.3 / (343.3 + 30)}, {0, 30, 1}};
    for (const auto& c : cases) {
        // Only positions are set, so the speed has to be derived from the movement between frames.
        // Coming closer at 30 m/s gives 343.3 / 313.3, about 1.096, so 440 Hz is heard near 482
        // Hz; going away gives about 405 Hz.
        const Levels m = hear(*horn, [&](double t) {
            horn->transform().set_position({0, 0, c.start + c.speed * static_cast<float>(t)});
        });
        EXPECT_NEAR(m.hz / kToneHz, c.expected, 0.015) << c.speed;
    }
}

TEST(Wav, BrokenFilesSayWhatIsWrong) {
    // The explicit lengths here and below keep the zero bytes, at which a plain literal would be
    // cut short.
    const std::string fmt16 = std::string("fmt ") + std::string("\x10\0\0\0", 4);
    struct Case {
        std::string bytes, error;
    } cases[] = {
        {"", "not a WAV file"},
        {std::string("RIFF\0\0\0\0WAVE", 12), "no format chunk"},
        {std::string("RIFF\0\0\0\0WAVEdata\x10\0\0\0", 20), "cut off"},
        {std::string("RIFF\0\0\0\0WAVE", 12) + fmt16 +
             std::string("\3\0\1\0\x44\xac\0\0\0\0\0\0\2\0\x10\0data\2\0\0\0\0\0", 26),
         "not PCM"},
        {std::string("RIFF\0\0\0\0WAVE", 12) + fmt16 +
             std::string("\1\0\1\0\x44\xac\0\0\0\0\0\0\2\0\x18\0data\2\0\0\0\0\0", 26),
         "24-bit"},
    };
    for (const auto& c : cases) {
        try {
            parse_wav(c.bytes);
            // Reached only when the parser accepts the bytes without throwing.
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace cb::test

#endif
