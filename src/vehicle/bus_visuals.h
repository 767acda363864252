// What the bus shows of its state: the body that goes with the paint, lamps, wheels, doors
// and the cockpit's instruments. Visual only: nothing here touches the physics.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace cb {

class BusController;
class Material;
class Texture;

// Shows the body whose paint the shared bus material wears: body K goes with paint K, so
// the showroom's choice and the bought paint give the level's bus the same body. A paint
// that is none of the list keeps the body shown.
class BusBody : public Behaviour {
  public:
    static constexpr const char* kTypeName = "BusBody";
    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    int shown() const { return shown_; }

  private:
    void show(int k);
    Material* paint_ = nullptr;
    std::vector<Texture*> paints_;
    std::vector<GameObject*> bodies_;
    int shown_ = -1;
};

// On the level's bus, every frame:
// - brake lamps lit while the brake is applied, reversing lamps in R;
// - the indicator lamp under an indicator object that the game switched on blinks;
// - wheels turn with the speed along the heading, the front pivots steer with the axle;
// - the doors slide open while the passenger panel shows and close `door_hold` s after it;
// - the steering wheel turns with the steer input, the needle with the speed, and the
//   gear lamp of the dashboard's direction is lit.
class BusVisuals : public Behaviour {
  public:
    static constexpr const char* kTypeName = "BusVisuals";
    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    // How far the doors are open, 0 shut .. 1 open.
    float doors_open() const { return doors_; }
    // Degrees the wheels have turned about their axles since the start.
    float wheel_turn() const { return wheel_turn_; }

  private:
    void blink(GameObject* indicator, bool lit);
    void place_doors();

    BusController* bus_ = nullptr;
    GameObject* brake_lamps_ = nullptr;
    GameObject* reverse_lamps_ = nullptr;
    GameObject* left_indicator_ = nullptr;
    GameObject* right_indicator_ = nullptr;
    std::vector<GameObject*> steered_;  // front wheel pivots
    std::vector<GameObject*> wheels_;   // every wheel's turning part
    std::vector<GameObject*> doors_back_;
    std::vector<GameObject*> doors_forward_;
    GameObject* stop_panel_ = nullptr;
    GameObject* steering_wheel_ = nullptr;
    GameObject* needle_ = nullptr;
    std::vector<GameObject*> gear_lamps_;  // drive, neutral, reverse
    float wheel_radius_ = 0.5f;
    float door_slide_ = 0.55f;   // metres each leaf moves along the body
    float door_out_ = 0.1f;      // and out from it
    float door_time_ = 1.2f;     // seconds to open or close
    float door_hold_ = 3.0f;     // seconds open after the panel goes
    float wheel_lock_ = 220;     // steering wheel degrees at full steer input
    float dial_top_kmh_ = 120;   // the needle's end of scale, 240 degrees from zero
    float blink_period_ = 0.8f;  // seconds, lit half of it

    float wheel_turn_ = 0;
    float doors_ = 0;
    double door_close_at_ = -1;
    std::vector<Vec3> door_rest_;
    std::vector<Quat> steered_rest_, steering_rest_;
    Quat needle_rest_;
};

}  // namespace cb
