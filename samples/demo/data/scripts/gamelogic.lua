-- The sample game's logic: a menu drawn through the resource object "res", with a
-- volume bar that follows the volume keys, and "Play", which loads level 1: the
-- engine draws its objects (stone blocks through the pattern texture) and, until
-- a touch launches the ball, the sling scope; broken blocks are removed and
-- scored. The engine runs this file in the game object's table; the standard
-- library is reached through _G.
local G = _G
local res = G.res

-- The menu is laid out on a landscape screen of 1024 x 768 pixels.
local W = 1024
local PLAY_Y, OPTIONS_Y = 330, 450
local BAR_SEGMENTS = 10
local BAR_TOP = 590

-- Pixels per metre of the physics world; the level may set its own.
local DEFAULT_SCALE = 20
-- The ball's launch velocity in metres per second (y points down).
local LAUNCH_VX, LAUNCH_VY = 30, -10
-- The file below the data folder that keeps the last level's result.
local RESULT_FILE = 'levelscore.lua'

local clickLoaded = false
local playClick = false
local selected = 0
local time = 0

-- The running level (nil in the menu): its number, the breakable blocks by name
-- (each its points), the removed ones, how many broke, the score, the ball's
-- name and whether it was launched.
local level = nil
local touchesBefore = 0

-- loadLevel keeps its view of this table: it is emptied in place, never replaced.
deadBlocks = {}
-- The damage points the engine adds when blocks hit each other.
scoreTable = {blocks = {score = 0}}
levelResult = {}

-- Called once the file ran, and again whenever the game wants its values fresh.
function updateValues()
    g_bulletTimeFactor = 1
end

function onActivateAnalyticsEvents() end

-- Everything the menu draws; the text language is chosen after this.
function createStartUpAssets()
    setBGColor(18, 28, 46)
    res.createSpriteSheet('images/menu.json')
    res.createSpriteSheet('images/pattern.json')
    res.createSpriteSheet('images/theme.json')
    res.createBitmapFont('fonts/title.font.json')
    res.createSystemFont('menu', 'DejaVuSans', 36, 255, 255, 255, 255)
    res.createSystemFont('small', 'DejaVuSans', 22, 200, 210, 225, 255)
    res.createTextGroupSet('localization/TEXTS_BASIC.lang')
    -- No sound device (or none wanted): the menu stays silent.
    if G.pcall(res.createAudioOutput, 2, 16, 44100) then
        clickLoaded = G.pcall(res.createAudio, 'audio/click.wav', 'click', false)
    end
end

-- The volume as the engine keeps it in the settings (1 before the first change).
local function volume()
    if G.type(settings) == 'table' and G.type(settings.volume) == 'number' then return settings.volume end
    return 1
end

local function sortedKeys(t)
    local keys = {}
    for k in G.pairs(t) do keys[#keys + 1] = k end
    G.table.sort(keys)
    return keys
end

local function saveResult()
    levelResult.level = level.number
    levelResult.destroyed = level.destroyed
    levelResult.score = level.score + scoreTable.blocks.score
    saveLuaFile(RESULT_FILE, 'levelResult', true)
end

-- One object of the level file from its block definition; false for a
-- definition no shared file has.
local function buildObject(entry, blocks, materials)
    local def = blocks[entry.definition]
    local mat = def and materials[def.material]
    if not mat then
        printError('level ' .. level.number .. ': no block ' .. G.tostring(entry.definition))
        return false
    end
    local name = entry.name
    if def.radius then
        createCircle(name, 'bar_off', entry.x, entry.y, def.radius, mat.density, mat.friction, mat.restitution,
            true, true, entry.z_order)
        objects.world[name].damageFactors = def.damageFactors
        level.ball = name
    else
        createBox(name, 'bar_on', entry.x, entry.y, def.width, def.height, mat.density, mat.friction, mat.restitution,
            true, false, entry.z_order)
        if def.material == 'stone' then setTexture(name, 'pattern') end
        local t = objects.world[name]
        t.strength = def.strength
        t.defence = def.defence
        if def.strength then level.blocks[name] = def.points or 0 end
    end
    local t = objects.world[name]
    t.definition = entry.definition
    t.material = def.material
    if entry.angle and entry.angle ~= 0 then setRotation(name, entry.angle) end
    return true
end

-- Loads levels/level<number> and builds it from loadedObjects; false when it
-- did not load.
function startLevel(number)
    for k in G.pairs(deadBlocks) do deadBlocks[k] = nil end
    scoreTable.blocks.score = 0
    loadLevel(levelPath .. '/level' .. number)
    if G.type(loadedObjects) ~= 'table' or G.type(loadedObjects.world) ~= 'table' then
        level = nil
        return false
    end
    level = {number = number, blocks = {}, removed = {}, destroyed = 0, score = 0, launched = false,
             scale = loadedObjects.physicsToWorld or DEFAULT_SCALE}
    if G.type(loadedObjects.theme) == 'string' then setTheme(loadedObjects.theme) end
    objects.world = {}
    objects.joints = {}
    local blocks, materials = blockTable.blocks, blockTable.materials
    for _, key in G.ipairs(sortedKeys(loadedObjects.world)) do
        buildObject(loadedObjects.world[key], blocks, materials)
    end
    setPhysicsEnabled(true)
    return true
end

-- Sends the ball off once per level.
function launchBall()
    if not level or level.launched or not level.ball then return end
    level.launched = true
    setVelocity(level.ball, LAUNCH_VX, LAUNCH_VY)
end

-- Called after every physics step: blocks whose strength ran out leave the
-- world and score their points.
function removeBlocks()
    if not level then return end
    local names = sortedKeys(deadBlocks)
    for k in G.pairs(deadBlocks) do deadBlocks[k] = nil end
    local changed = false
    for _, name in G.ipairs(names) do
        local points = level.blocks[name]
        if points then
            removeObject(name)
            level.blocks[name] = nil
            level.removed[name] = true
            level.destroyed = level.destroyed + 1
            level.score = level.score + points
            changed = true
        end
    end
    if changed then saveResult() end
end

local function onMenu(x, y)
    return x >= W / 2 - 200 and x < W / 2 + 200 and y >= PLAY_Y - 48 and y < PLAY_Y + 48
end

-- A finger that just came down: "Play" in the menu, the launch in a level.
local function touched(x, y)
    if level then
        launchBall()
    elseif onMenu(x, y) then
        startLevel(1)
    end
end

function update(scaledDt, dt)
    time = time + dt
    local count = touchcount or 0
    if count > 0 and touchesBefore == 0 then
        local _, t = G.next(touches)
        if t then touched(t.x, t.y) end
    end
    touchesBefore = count
    if level then updateBackgroundAndForegroundScrollingNative(dt, false) end
    if playClick and clickLoaded then
        res.playAudio('click', volume())
    end
    playClick = false
end

function updateLevelEffects(scaledDt) end
function selectObjectAnimation() end
function setAnimationByName() end

-- action is "PUSH" or "RELEASE", key a key name.
function button(action, key)
    if action ~= 'PUSH' then return end
    if key == 'VOLUME_UP' or key == 'VOLUME_DOWN' or key == 'ADD' or key == 'SUBTRACT' then
        playClick = true
    elseif key == 'UP' or key == 'DOWN' or key == 'TAB' then
        -- Two entries: any move selects the other one.
        selected = 1 - selected
    end
end

function motion(x, y)
    if x >= W / 2 - 200 and x < W / 2 + 200 then
        if y >= PLAY_Y - 48 and y < PLAY_Y + 48 then
            selected = 0
        elseif y >= OPTIONS_Y - 48 and y < OPTIONS_Y + 48 then
            selected = 1
        end
    end
end

function gamePaused(elapsedMs) end
function gameResumed(elapsedMs) end
function sendEvent(id, params) end

local function drawButton(index, key, y)
    res.drawSprite('button', W / 2, y, 'VCENTER', 'HCENTER')
    res.useFont('menu')
    local text = res.getString('TEXTS_BASIC', key)
    if index == selected then text = '> ' .. text .. ' <' end
    res.drawString('', text, W / 2, y, 'VCENTER', 'HCENTER')
end

-- The level: the theme's sky, hills, grass and ground around the objects in z
-- order, the sling scope while the ball waits, and the score. The object and
-- theme drawing leave their last transform in the draw state: the camera's
-- identity transform is set again after them.
local function drawLevel()
    drawBackgroundNative()
    drawGameNative()
    drawForegroundNative()
    setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
    local ball = level.ball and objects.world[level.ball]
    if not level.launched and G.type(ball) == 'table' and ball.x and ball.y then
        rubberBandPos = {x = ball.x, y = ball.y}
        physicsToWorld = level.scale
        drawSlingScopeNative(LAUNCH_VX, LAUNCH_VY)
    end
    res.useFont('small')
    res.drawString('', 'Level ' .. level.number .. '   Score ' .. (level.score + scoreTable.blocks.score),
        24, 24, 'TOP', 'LEFT')
end

function draw()
    if level then
        drawLevel()
        return
    end
    res.drawSprite('badge', W / 2, 100, 'VCENTER', 'HCENTER')
    res.useFont('title.font')
    res.drawString('', 'Plumora', W / 2, 180, 'TOP', 'HCENTER')
    drawButton(0, 'MENU_PLAY', PLAY_Y)
    drawButton(1, 'MENU_OPTIONS', OPTIONS_Y)

    res.useFont('small')
    res.drawString('TEXTS_BASIC', 'MENU_VOLUME', W / 2, BAR_TOP - 16, 'BOTTOM', 'HCENTER')
    -- One lit segment per tenth of the volume.
    local lit = G.math.floor(volume() * BAR_SEGMENTS + 0.5)
    local left = W / 2 - (BAR_SEGMENTS * 40 - 8) / 2
    for i = 1, BAR_SEGMENTS do
        res.drawSprite(i <= lit and 'bar_on' or 'bar_off', left + (i - 1) * 40, BAR_TOP, 'TOP', 'LEFT')
    end
    res.drawString('TEXTS_BASIC', 'MENU_HINT', W / 2, 730, 'BOTTOM', 'HCENTER')
end
