-- The particle bursts of the level (the engine keeps this file as particleTable):
-- chips where a wooden block breaks, dust where a stone one does, sparks where
-- the ball hits. Velocities in pixels per second, angles in degrees (0 points
-- right, 90 down), gravity in pixels per second squared, lifeTime in seconds.
particles = {
    wood_chips = {sprites = {'PARTICLE_WOOD'}, minVel = 60, maxVel = 220, minAngleVel = -8, maxAngleVel = 8,
                  minScaleBegin = 0.8, maxScaleBegin = 1.4, minScaleEnd = 0.3, maxScaleEnd = 0.6, lifeTime = 0.9,
                  gravityY = 500, minAngleEmitter = 180, maxAngleEmitter = 360, minAngle = 0, maxAngle = 360},
    stone_dust = {sprites = {'PARTICLE_STONE'}, minVel = 30, maxVel = 140, minAngleVel = -3, maxAngleVel = 3,
                  minScaleBegin = 1, maxScaleBegin = 1.6, minScaleEnd = 0.2, maxScaleEnd = 0.4, lifeTime = 1.1,
                  gravityY = 300, minAngleEmitter = 180, maxAngleEmitter = 360, minAngle = 0, maxAngle = 360},
    sparks = {sprites = {'PARTICLE_SPARK'}, minVel = 80, maxVel = 260, minAngleVel = -10, maxAngleVel = 10,
              minScaleBegin = 0.6, maxScaleBegin = 1.2, minScaleEnd = 0.1, maxScaleEnd = 0.2, lifeTime = 0.5,
              gravityY = 200, minAngleEmitter = 0, maxAngleEmitter = 360, minAngle = 0, maxAngle = 360,
              emitAreaScaleX = 0.5, emitAreaScaleY = 0.5},
}
