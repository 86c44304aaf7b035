-- Level 2: two stacked gates under a stone slab.
filename = 'level2.lua'
theme = 'meadow'
physicsToWorld = 20
-- The blocks that must break for a win, and the balls the player has.
goals = {'slab1'}
shots = 3
counts = {blocks = 7}
world = {
    ground = {name = 'ground', definition = 'GROUND', x = 25.6, y = 36, angle = 0, z_order = 1},
    ball = {name = 'ball', definition = 'BALL_RED', x = 6, y = 33.4, angle = 0, z_order = 3},
    post1 = {name = 'post1', definition = 'WOOD_POST', x = 31, y = 32, angle = 0, z_order = 2},
    post2 = {name = 'post2', definition = 'WOOD_POST', x = 36, y = 32, angle = 0, z_order = 2},
    beam1 = {name = 'beam1', definition = 'WOOD_BEAM', x = 33.5, y = 29.75, angle = 0, z_order = 2},
    post3 = {name = 'post3', definition = 'WOOD_POST', x = 31.5, y = 27.5, angle = 0, z_order = 2},
    post4 = {name = 'post4', definition = 'WOOD_POST', x = 35.5, y = 27.5, angle = 0, z_order = 2},
    beam2 = {name = 'beam2', definition = 'WOOD_BEAM', x = 33.5, y = 25.25, angle = 0, z_order = 2},
    slab1 = {name = 'slab1', definition = 'STONE_SLAB', x = 33.5, y = 24.5, angle = 0, z_order = 2},
}
