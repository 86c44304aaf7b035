-- The scene benchmark's game logic: builds the bench level from its level file
-- as the sample does (loadLevel, then one creation native per object of
-- loadedObjects and one createJoint per joint), lets every beginning contact go
-- through the engine's damage model into blockCollision, swaps a block whose
-- strength ran out to its cracked sprite, puts escaped bodies back, and draws
-- the bodies (drawGameNative), 700 orbiting, spinning, scaled decorations
-- through "res" and one line of text. The engine runs this file in the game
-- object's table; the standard library is reached through _G.
local G = _G
local res = G.res
local floor, cos, sin, pi = G.math.floor, G.math.cos, G.math.sin, G.math.pi

local W, H = 1024, 768
local DECORATIONS = 700
-- The engine draws 20 pixels a metre times the world scale.
local ENGINE_PIXELS_PER_METRE = 20
-- The atlas cells are 128 pixels square.
local CELL = 128
-- Speed above which a body counts as fast, pixels per second.
local FAST = 200

local level = nil
local bodies = {}       -- every dynamic body: name, its table, its definition, spawn point
local decorations = {}
local broken = {}       -- by name: the block shows its cracked sprite
local stats = {awake = 0, fast = 0, broken = 0, respawned = 0, energy = 0, collisions = 0, joints = 0}
local sceneTime = 0
local frame = 0
local hudText = ''

-- loadLevel keeps its view of this table: it is emptied in place, never replaced.
deadBlocks = {}
-- The damage points the engine adds when blocks hit each other.
scoreTable = {blocks = {score = 0}}

function updateValues()
    g_bulletTimeFactor = 1
end

function onActivateAnalyticsEvents() end

local function sortedKeys(t)
    local keys = {}
    for k in G.pairs(t) do keys[#keys + 1] = k end
    G.table.sort(keys)
    return keys
end

-- One object of the level file from its block definition; false for a
-- definition no shared file has.
local function buildObject(entry, blocks, materials)
    local def = blocks[entry.definition]
    local mat = def and materials[def.material]
    if not mat then
        printError('bench level: no block ' .. G.tostring(entry.definition))
        return false
    end
    local name = entry.name
    local sprite = def.sprite or ''
    if def.radius then
        createCircle(name, sprite, entry.x, entry.y, def.radius, mat.density, mat.friction, mat.restitution,
            true, false, entry.z_order)
    elseif def.vertices then
        -- A polygon is static with density 0 (a box with its material's 100).
        clearVertices()
        for _, v in G.ipairs(def.vertices) do addVertex(v.x, v.y) end
        createPolygon(name, sprite, entry.x, entry.y, def.width, def.height, 0, mat.friction, mat.restitution,
            true, false, entry.z_order)
    else
        createBox(name, sprite, entry.x, entry.y, def.width, def.height, mat.density, mat.friction, mat.restitution,
            true, false, entry.z_order)
    end
    local t = objects.world[name]
    t.definition = entry.definition
    t.material = def.material
    t.strength = def.strength
    t.defence = def.defence
    if def.sprite then
        -- The cell is drawn as large on the screen as the body is.
        local pixels = (def.radius and def.radius * 2 or def.width) * level.scale
        setObjectParameter(name, 5, pixels / (CELL * level.worldScale))
        bodies[#bodies + 1] = {name = name, table = t, def = def, spawnX = entry.x, spawnY = entry.y}
    end
    if entry.angle and entry.angle ~= 0 then setRotation(name, entry.angle) end
    return true
end

-- Decorations at fixed random places: each orbits its centre, spins and has its
-- own size; any of the sixteen cells.
local function makeDecorations()
    G.math.randomseed(12345)
    local random = G.math.random
    for j = 1, DECORATIONS do
        local cell = random(0, 15)
        decorations[j] = {
            sprite = ({'BOX_', 'BOX_CRACKED_', 'CIRCLE_', 'CIRCLE_CRACKED_'})[floor(cell / 4) + 1] .. (cell % 4),
            cx = random() * W, cy = random() * H, r = 10 + random() * 60,
            w = 0.5 + random() * 2, ph = random() * 2 * pi,
            spin = (random() - 0.5) * 4, size = CELL * (0.12 + random() * 0.13),
        }
    end
end

function startLevel()
    for k in G.pairs(deadBlocks) do deadBlocks[k] = nil end
    scoreTable.blocks.score = 0
    loadLevel(levelPath .. '/bench')
    if G.type(loadedObjects) ~= 'table' or G.type(loadedObjects.world) ~= 'table' then
        printError('bench level did not load')
        return false
    end
    local scale = loadedObjects.physicsToWorld
    level = {scale = scale, worldScale = scale / ENGINE_PIXELS_PER_METRE}
    setWorldScale(level.worldScale)
    setTopLeft(0, 0)
    objects.world = {}
    objects.joints = {}
    local blocks, materials = blockTable.blocks, blockTable.materials
    for _, key in G.ipairs(sortedKeys(loadedObjects.world)) do
        buildObject(loadedObjects.world[key], blocks, materials)
    end
    if G.type(loadedObjects.joints) == 'table' then
        for _, key in G.ipairs(sortedKeys(loadedObjects.joints)) do createJoint(loadedObjects.joints[key]) end
    end
    for _ in G.pairs(objects.joints) do stats.joints = stats.joints + 1 end
    makeDecorations()
    setPhysicsEnabled(true)
    return true
end

function createStartUpAssets()
    setBGColor(33, 38, 48)
    res.createSpriteSheet('images/scene.json')
    res.createSystemFont('hud', 'DejaVuSans', 14, 255, 255, 255, 255)
    startLevel()
end

-- Every beginning contact of two blocks, after the engine's damage model.
function blockCollision(a, b, impact, hit)
    stats.collisions = stats.collisions + 1
end

-- Called after every physics step: a block whose strength ran out cracks once
-- and stays in the world.
function removeBlocks()
    for name in G.pairs(deadBlocks) do
        if not broken[name] then
            local t = objects.world[name]
            local def = t and blockTable.blocks[t.definition]
            if def and def.crackedSprite then
                broken[name] = true
                setSprite(name, def.crackedSprite)
                t.strength = nil
                stats.broken = stats.broken + 1
            end
        end
    end
    for k in G.pairs(deadBlocks) do deadBlocks[k] = nil end
end

function update(scaledDt, dt)
    sceneTime = sceneTime + dt
    frame = frame + 1
    if not level then return end
    local scale = level.scale
    local fast2 = (FAST / scale) * (FAST / scale)
    local left, right, bottom = -200 / scale, (W + 200) / scale, (H + 200) / scale
    local awake, fast, energy = 0, 0, 0
    for i = 1, #bodies do
        local b = bodies[i]
        local t = b.table
        local vx, vy = getLinearVelocity(b.name)
        local v2 = vx * vx + vy * vy
        energy = energy + v2
        if v2 > fast2 then fast = fast + 1 end
        if not t.sleeping then awake = awake + 1 end
        local x, y = t.x, t.y
        if y > bottom or x < left or x > right then
            setPosition(b.name, b.spawnX, b.spawnY)
            setVelocity(b.name, 0, 0)
            stats.respawned = stats.respawned + 1
        end
    end
    stats.awake, stats.fast, stats.energy = awake, fast, energy
    if frame % 30 == 0 or frame == 1 then
        hudText = G.string.format('N=%d S=%d  frame %d  awake %d  broken %d  collisions %d', #bodies,
            #bodies + #decorations, frame, awake, stats.broken, stats.collisions)
    end
    if frame % 300 == 0 then
        G.print(G.string.format('SCENE frame=%d bodies=%d joints=%d decorations=%d awake=%d fast=%d ' ..
            'broken=%d respawned=%d collisions=%d', frame, #bodies, stats.joints, #decorations, awake, fast,
            stats.broken, stats.respawned, stats.collisions))
    end
end

function updateLevelEffects(scaledDt) end
function selectObjectAnimation() end
function setAnimationByName() end
function button(action, key) end
function motion(x, y) end
function gamePaused(elapsedMs) end
function gameResumed(elapsedMs) end
function sendEvent(id, params) end

function draw()
    if not level then return end
    drawGameNative()
    setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
    local drawSprite = res.drawSprite
    local t = sceneTime
    for j = 1, #decorations do
        local d = decorations[j]
        local a = d.w * t + d.ph
        local half = d.size / 2
        -- Turned about the sprite's centre.
        setRenderState(0, 0, 1, 1, d.spin * t, half, half)
        drawSprite(d.sprite, d.cx + d.r * cos(a) - half, d.cy + d.r * sin(a) - half, 'TOP', 'LEFT', d.size, d.size)
    end
    setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
    res.useFont('hud')
    res.drawString('', hudText, 8, 8, 'TOP', 'LEFT')
end
