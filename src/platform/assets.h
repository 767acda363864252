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

class Material : public Asset {
  public:
    static constexpr const char* kKind = "material";
    void fields(FieldVisitor& v) override;
    Color color;
    bool unlit = false;
    bool transparent = false;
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
};

class Sprite : public Asset {
  public:
    static constexpr const char* kKind = "sprite";
    void fields(FieldVisitor& v) override;
    Texture* texture = nullptr;
    Color color;
    std::string icon;  // a drawn symbol for sprites without a texture ("lock", "arrow", ...)
};

class SkyMaterial : public Asset {
  public:
    static constexpr const char* kKind = "sky";
    void fields(FieldVisitor& v) override;
    Color top{0.3f, 0.5f, 0.9f, 1};
    Color horizon{0.8f, 0.9f, 1.0f, 1};
    Color ground{0.4f, 0.4f, 0.4f, 1};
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
