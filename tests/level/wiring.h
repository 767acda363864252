// Sets a component's designer fields the way the scene loader does, by field name: objects
// from a table of names, components found on those objects, assets from the library. Test
// scenes built in code use it so they read like their scene files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/assets.h"
#include "platform/fields.h"
#include "platform/object.h"

namespace cb::test {

class Wiring final : public FieldVisitor {
  public:
    // `object` names the object a field refers to (nullptr: no such object); `asset` the
    // asset. Reference fields the two cannot resolve fail the test, naming the field.
    Wiring(std::string owner, std::function<GameObject*(const std::string&)> object,
           std::function<Asset*(const std::string&)> asset)
        : owner_(std::move(owner)), object_(std::move(object)), asset_(std::move(asset)) {}

    void visit(std::string_view name, FieldRef ref) override {
        std::string n(name);
        if (auto* o = std::get_if<GameObject**>(&ref)) {
            if (GameObject* found = object_(n))
                **o = found;
            else
                ADD_FAILURE() << owner_ << "." << n << ": no object";
        } else if (auto* c = std::get_if<ComponentRef>(&ref)) {
            GameObject* found = object_(n);
            Component* comp = nullptr;
            if (found)
                for (auto& k : found->components())
                    if (c->accepts(k.get())) {
                        comp = k.get();
                        break;
                    }
            if (comp)
                c->set(comp);
            else
                ADD_FAILURE() << owner_ << "." << n << ": no " << c->type << " on "
                              << (found ? found->path() : std::string("any object"));
        } else if (auto* a = std::get_if<AssetRef>(&ref)) {
            Asset* found = asset_(n);
            if (found && a->accepts(found))
                a->set(found);
            else
                ADD_FAILURE() << owner_ << "." << n << ": no " << a->kind << " asset";
        }
        // Plain values keep what the constructor gave; lists are set by the builder.
    }

  private:
    std::string owner_;
    std::function<GameObject*(const std::string&)> object_;
    std::function<Asset*(const std::string&)> asset_;
};

}  // namespace cb::test
