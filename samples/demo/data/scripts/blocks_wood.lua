-- Wooden blocks (width and height in metres, which their sprites in the level
-- sheet show at 20 pixels a metre; strength is used up by impacts above
-- defence, the score counts what breaks).
wood = {
    {definition = 'WOOD_POST', sprite = 'WOOD_POST', width = 0.5, height = 4, material = 'wood', strength = 8, defence = 1, points = 100},
    {definition = 'WOOD_BEAM', sprite = 'WOOD_BEAM', width = 6, height = 0.5, material = 'wood', strength = 8, defence = 1, points = 100},
    {definition = 'WOOD_CRATE', sprite = 'WOOD_CRATE', width = 1.5, height = 1.5, material = 'wood', strength = 5, defence = 0.5, points = 150},
}
