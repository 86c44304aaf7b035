-- Level 3: a row of crates guarded by stone cubes, a beam laid across the middle.
filename = 'level3.lua'
theme = 'dusk'
physicsToWorld = 20
-- The blocks that must break for a win, and the balls the player has.
goals = {'crate1', 'crate2', 'crate3', 'crate4'}
shots = 3
counts = {blocks = 7}
world = {
    ground = {name = 'ground', definition = 'GROUND', x = 25.6, y = 36, angle = 0, z_order = 1},
    ball = {name = 'ball', definition = 'BALL_RED', x = 6, y = 33.4, angle = 0, z_order = 3},
    cube1 = {name = 'cube1', definition = 'STONE_CUBE', x = 28, y = 33, angle = 0, z_order = 2},
    crate1 = {name = 'crate1', definition = 'WOOD_CRATE', x = 31, y = 33.25, angle = 0, z_order = 2},
    crate2 = {name = 'crate2', definition = 'WOOD_CRATE', x = 33, y = 33.25, angle = 0, z_order = 2},
    crate3 = {name = 'crate3', definition = 'WOOD_CRATE', x = 35, y = 33.25, angle = 0, z_order = 2},
    cube2 = {name = 'cube2', definition = 'STONE_CUBE', x = 38, y = 33, angle = 0, z_order = 2},
    crate4 = {name = 'crate4', definition = 'WOOD_CRATE', x = 33, y = 31.75, angle = 0, z_order = 2},
    beam1 = {name = 'beam1', definition = 'WOOD_BEAM', x = 33, y = 30.75, angle = 0, z_order = 2},
}
