// Assets: named in content/assets.json, loaded once per app run and shared by every scene,
// so a texture set on a material in one scene is still on it in the next.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

namespace cb {

class FieldVisitor;

class Asset {
  public:
    virtual ~Asset() = default;
    // The asset table's values, declared like a component's fields.
    virtual void fields(FieldVisitor&) {}
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }

  private:
    std::string name_;
};

class Texture : public Asset {
  public:
    static constexpr const char* kKind = "texture";
    void fields(FieldVisitor& v) override;
    std::string file;  // below content/, empty for a plain colour
    Color color;       // the colour of a plain texture, or a tint of the file
    int checker = 0;   // > 0: a checker pattern of that many squares, for ground and roads
};

// How a surface looks. Besides its colour and main texture a material may give off light of
// its own (emission: lamps, lit windows, a bus's tail and brake lights). Emission is added
// after the scene's light, so it shows at full strength by night and is still seen by day;
// it lights nothing else (a Light component does that, see platform/light.h).
//
// Emission in the asset table: "emission" [r, g, b, a] (black: none), "emission_texture" (a
// mask multiplied into it, tiled like the main texture: white where windows are lit),
// "emission_at_night" (true: it shows only as the sky's daylight goes, for windows and
// street lamps; false: always, for brake lights and indicators). A glTF model's own
// emissive colours (emissiveFactor) glow the same way, scaled by its mesh's material.
//
// At run time a behaviour switches the glow with set_emission_strength(): 0 off, 1 as the
// table says, anything between (or above) for dimmed or blinking lights. A material is
// shared by every mesh that names it, so lamps that switch on their own (brake lights,
// left and right indicators) each need a material of their own.
class Material : public Asset {
  public:
    static constexpr const char* kKind = "material";
    void fields(FieldVisitor& v) override;
    Color color;
    bool unlit = false;
    bool transparent = false;
    Color emission{0, 0, 0, 1};
    Texture* emission_texture = nullptr;
    bool emission_at_night = false;
    float emission_strength() const { return emission_strength_; }
    void set_emission_strength(float s) { emission_strength_ = s; }
    Texture* main_texture() const { return main_texture_; }
    void set_main_texture(Texture* t) {
        main_texture_ = t;
        ++version_;
    }
    Vec2 tiling{1, 1};
    unsigned version() const { return version_; }

  private:
    Texture* main_texture_ = nullptr;
    unsigned version_ = 0;
    float emission_strength_ = 1;
};

class Sprite : public Asset {
  public:
    static constexpr const char* kKind = "sprite";
    void fields(FieldVisitor& v) override;
    Texture* texture = nullptr;
    Color color;
    std::string icon;  // a drawn symbol for sprites without a texture ("lock", "arrow", ...)
};

// The sky of a scene: a gradient from `ground` below the horizon to `top` overhead, the sun
// that lights and shadows the scene, and how much daylight there is. `daylight` runs from 1
// (day) to 0 (night): as it falls, lights (platform/light.h) and emission marked for the
// night come on, and the sun's shadows fade with the sun.
class SkyMaterial : public Asset {
  public:
    static constexpr const char* kKind = "sky";
    void fields(FieldVisitor& v) override;
    Color top{0.3f, 0.5f, 0.9f, 1};
    Color horizon{0.8f, 0.9f, 1.0f, 1};
    Color ground{0.4f, 0.4f, 0.4f, 1};
    Vec3 sun_direction{0.35f, -0.8f, 0.45f};  // the way the light travels, world space
    Color sun_color{1.0f, 0.96f, 0.88f, 1};
    float sun_strength = 0.7f;
    float daylight = 1;
};

class SoundClip : public Asset {
  public:
    static constexpr const char* kKind = "sound";
    void fields(FieldVisitor& v) override;
    std::string file;     // below content/
    double length = 1.0;  // seconds; read from the file when it exists
};

// Keyframed local transform of the animated object or one of its children.
class AnimationClip : public Asset {
  public:
    static constexpr const char* kKind = "clip";
    void fields(FieldVisitor& v) override;
    struct Key {
        double t = 0;
        Vec3 value;
    };
    struct Track {
        std::string path;      // child path below the animated object; empty for itself
        std::string property;  // "position", "euler", "scale"
        std::vector<Key> keys;
    };
    double length = 1.0;
    bool loop = false;
    std::vector<Track> tracks;
};

class Model : public Asset {
  public:
    static constexpr const char* kKind = "model";
    void fields(FieldVisitor& v) override;
    std::string file;  // a glTF file below content/
};

class Assets {
  public:
    virtual ~Assets() = default;
    virtual Asset* find(const std::string& name) const = 0;
    template <class T>
    T* get(const std::string& name) const {
        return dynamic_cast<T*>(find(name));
    }
};

}  // namespace cb
