// The scripts' resource object: the Lua table published as the global "res", whose
// methods load, draw, measure and release the toolkit's resources and play sound
// through the contained game::Resources. Main thread only; the owner makes sure no
// script calls "res" after this object is gone (a late call raises a Lua error).
#pragma once

#include <memory>

#include <game/Resources.h>
#include <lua/LuaObject.h>

namespace gr {
class Context;
}

namespace game {

class LuaResources : public lua::LuaObject {
public:
    // state and context are not owned and must outlive the object. Registers the
    // methods and sets globals["res"] to the object's table.
    LuaResources(lua::LuaState* state, gr::Context* context);
    ~LuaResources() override;

    Resources& getResources() { return resources_; }
    float getMasterVolume() { return resources_.getMasterVolume(); }

    // The adapters the method closures call; defined with the bindings.
    struct Methods;

private:
    Resources resources_;
    std::unique_ptr<Methods> methods_;
};

}  // namespace game
