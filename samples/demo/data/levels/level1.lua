-- Level 1: a wooden gate with a crate on top and a stone cube beyond it.
filename = 'level1.lua'
theme = 'meadow'
physicsToWorld = 20
-- The blocks that must break for a win, and the balls the player has.
goals = {'crate1', 'crate2'}
shots = 3
counts = {blocks = 6}
world = {
    ground = {name = 'ground', definition = 'GROUND', x = 25.6, y = 36, angle = 0, z_order = 1},
    ball = {name = 'ball', definition = 'BALL_RED', x = 6, y = 33.4, angle = 0, z_order = 3},
    post1 = {name = 'post1', definition = 'WOOD_POST', x = 30, y = 32, angle = 0, z_order = 2},
    post2 = {name = 'post2', definition = 'WOOD_POST', x = 35, y = 32, angle = 0, z_order = 2},
    beam1 = {name = 'beam1', definition = 'WOOD_BEAM', x = 32.5, y = 29.75, angle = 0, z_order = 2},
    crate1 = {name = 'crate1', definition = 'WOOD_CRATE', x = 32.5, y = 28.75, angle = 0, z_order = 2},
    cube1 = {name = 'cube1', definition = 'STONE_CUBE', x = 40, y = 33, angle = 0, z_order = 2},
    crate2 = {name = 'crate2', definition = 'WOOD_CRATE', x = 40, y = 31.25, angle = 0, z_order = 2},
}
