// Sound output following the scenes' sound sources, on SDL's dummy audio driver (no sound
// card needed): what starts, restarts, stops, loops and how loud.
#ifdef CITYBUS_HAVE_DESKTOP

#include "audio/sound_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/fixture.h"
#include "engine/temp_dir.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/fields.h"

namespace cb::test {
namespace {

// Writes a second of a quiet 440 Hz tone as 16-bit mono PCM.
void write_wav(const std::filesystem::path& file, double seconds) {
    const int rate = 22050;
    // The fraction is cut off: 2.0 seconds gives 44100 samples, so 88200 bytes of data at two
    // bytes each.
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    // Both helpers write a value's bytes as they lie in memory, which matches WAV's little-endian
    // fields on a little-endian host.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The size counts what follows these first 8 bytes: 36 bytes of headers, then the samples.
    u32(36 + n * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(n * 2);
    // A step of 0.125 radians at 22050 samples a second is about 439 Hz; the peak of 2000 is some
    // 6% of the 16-bit range.
    for (std::uint32_t i = 0; i < n; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(2000 * std::sin(i * 0.125))));
}

// Sets a declared field of a component, as the scene loader would.
class FieldSetter final : public FieldVisitor {
  public:
    FieldSetter(std::string_view name, std::function<void(FieldRef&)> set)
        : name_(name), set_(std::move(set)) {}
    // Runs for each field the component reports and acts only on a matching name, so a misspelt
    // name sets nothing and raises no error.
    void visit(std::string_view name, FieldRef ref) override {
        if (name == name_) set_(ref);
    }

  private:
    // Not owned: the text must outlive the setter, as the literals passed below do.
    std::string_view name_;
    std::function<void(FieldRef&)> set_;
};

void set_clip(AudioSource& s, SoundClip* clip) {
    // std::get throws if the field holds another type, so a changed declaration fails the test
    // loudly.
    FieldSetter f("clip", [&](FieldRef& r) { std::get<AssetRef>(r).set(clip); });
    s.fields(f);
}
void set_loop(AudioSource& s, bool loop) {
    FieldSetter f("loop", [&](FieldRef& r) { *std::get<bool*>(r) = loop; });
    s.fields(f);
}
void set_volume(AudioSource& s, float v) {
    FieldSetter f("volume", [&](FieldRef& r) { *std::get<float*>(r) = v; });
    s.fields(f);
}

class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before open(), since SDL reads the variable when it starts its audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        write_wav(dir / "tone.wav", 2.0);
        tone.file = "tone.wav";
        tone.length = 2.0;
        tone.set_name("tone");
        // No such file is written to the directory, so loading this clip has to fail.
        missing.file = "none.wav";
        missing.set_name("missing");
        output = std::make_unique<SoundOutput>(
            dir.path(), [this](const std::string& m) { errors.push_back(m); });
        // Skipping returns from SetUp and the test body does not run, so horn and bell are never
        // used while null.
        if (!output->open()) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
        fixture.start();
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
    // The scene steps first, so sync() sees the play() and stop() calls a test made just before.
    void frame() {
        fixture.frames(1);
        output->sync(fixture.runtime->live_scenes(), fixture.runtime->audio().master_volume(),
                     fixture.runtime->paused());
    }

    // Members are destroyed in reverse order: the fixture and the output go before the clips and
    // the error list they refer to.
    TempDir dir;
    SoundClip tone, missing;
    std::vector<std::string> errors;
    std::unique_ptr<SoundOutput> output;
    SceneFixture fixture;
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
    // -1 marks a source with no sound playing, unlike 0, which is a silent one.
    EXPECT_EQ(output->volume_of(*horn), -1);
}

TEST_F(Sound, PlayingAgainRestartsTheSoundOnItsChannel) {
    horn->play();
    frame();
    horn->play();
    frame();
    horn->play();
    frame();
    // A new channel for each play() would count 3 here.
    EXPECT_EQ(output->playing(), 1);
}

TEST_F(Sound, HidingTheObjectStopsItsSound) {
    // Looping rules out the tone simply ending, so a count of 0 can only come from the hiding.
    set_loop(*horn, true);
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
        // For example 1 x 0.25 x 128 = 32.
        int expected;  // of 128
    } cases[] = {{1, 1, 128}, {0.5f, 1, 64}, {1, 0.25f, 32}, {1, 0, 0}};
    for (const auto& c : cases) {
        set_volume(*horn, c.source);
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
    // Two plays, one report; the assertion also guards the index below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing"), std::string::npos);
}

TEST_F(Sound, ASceneLoadStopsTheOldScenesSounds) {
    set_loop(*horn, true);
    horn->play();
    frame();
    ASSERT_EQ(output->playing(), 1);
    // No frame() follows, so this call itself must stop the sound.
    output->forget_scene_objects(&fixture.runtime->kept());
    EXPECT_EQ(output->playing(), 0);
}

}  // namespace
}  // namespace cb::test

#endif
