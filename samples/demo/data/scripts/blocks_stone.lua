-- Stone blocks (their sprites are masks the pattern texture shows through) and
-- the static ground (made of "immovable", never damaged, drawn by the theme).
stone = {
    {definition = 'STONE_CUBE', sprite = 'STONE_CUBE', width = 2, height = 2, material = 'stone', strength = 20, defence = 4, points = 300},
    {definition = 'STONE_SLAB', sprite = 'STONE_SLAB', width = 4, height = 1, material = 'stone', strength = 20, defence = 4, points = 300},
    {definition = 'GROUND', width = 52, height = 4, material = 'immovable', points = 0},
}
