-- The sample's frame logic: where sprite i is at time t (seconds).
-- Sprites swirl on rings around the screen's centre; the engine draws them.

local W, H = 768, 1024

function sprite(i, t)
    local ring = i % 10
    local radius = 40 + ring * 34
    local speed = 0.35 + ring * 0.07
    local angle = i * 2.399963 + t * speed
    local x = W / 2 + math.cos(angle) * radius
    local y = H / 2 + math.sin(angle) * radius * 1.25
    local size = 14 + (i % 7) * 3
    return x - size / 2, y - size / 2, size
end
