-- The ball the player launches (radius in metres).
balls = {
    {definition = 'BALL_RED', sprite = 'BALL_RED', radius = 0.6, material = 'rubber', damageFactors = 'ball'},
}
