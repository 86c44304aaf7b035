-- How hard the ball hits each material (damageMultiplier scales its momentum)
-- and how much of its speed it keeps after breaking through (velocityMultiplier).
ball = {
    damageMultiplier = {wood = 1.5, stone = 0.8, immovable = 0},
    velocityMultiplier = {wood = 0.8, stone = 0.5, immovable = 0},
}
