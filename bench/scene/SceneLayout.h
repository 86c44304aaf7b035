// The scene benchmark's layout in screen pixels (1024 x 768, y down) and the
// world's scale, shared by the generated level and block definitions.
#pragma once

namespace scene {

const int BODIES = 300;
const int LAYERS = 25;         // bodies per tower
const double BOX = 18;         // box side and circle diameter
const double LEFT = 12, RIGHT = 1012, FLOOR = 756, TOP = 120;
const double WEDGE_WIDTH = 70, WEDGE_HEIGHT = 60;

// The world's gravity is 20 m/s^2 and it draws 20 pixels a metre times the world
// scale: 31.392 pixels a metre puts gravity at 627.84 pixels/s^2, which is
// 9.81 m/s^2 at 64 pixels a metre.
const double PIXELS_PER_METRE = 9.81 * 64 / 20;

}  // namespace scene
