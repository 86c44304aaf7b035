-- The sample game's play. The menu (menu.lua, which also makes the start-up
-- assets and the handler) chooses one of three levels;
-- a level is built from loadedObjects with the sprites of its requirement of
-- the dynamic handler "dyn", the player drags the ball back from the launch
-- point and lets go, blocks lose strength on impacts above their defence and
-- break with particles and a sound. The level is won when its goal blocks are
-- broken and lost when the last ball comes to rest before; the block score goes
-- to "highscores.lua" (the best of each level) and a tap returns to the menu.
-- The engine runs this file in the game object's table; the standard library
-- is reached through _G.
local G = _G
local res = G.res

-- Pixels per metre of the physics world; the level may set its own. The camera
-- stays at the origin, so screen pixels are world pixels.
local DEFAULT_SCALE = 20
-- The aim before the player drags (metres per second, y points down).
local LAUNCH_VX, LAUNCH_VY = 30, -10
-- Metres per second of launch speed per pixel the ball is pulled back, the
-- longest pull in pixels, and how near the ball (pixels) a drag must start.
local PULL_TO_SPEED = 0.5
local MAX_PULL = 120
local GRAB_RADIUS = 60
local MIN_PULL = 8
-- A shot ends when the ball is slower than REST_SPEED (metres per second) for
-- REST_TIME seconds, leaves the level, or after SHOT_TIME seconds.
local REST_SPEED, REST_TIME, SHOT_TIME = 0.4, 1, 8
-- Seconds between two trail dots, and how long a flight leaves a trail.
local TRAIL_EVERY, TRAIL_TIME = 1 / 15, 3
-- The level's bounds in metres; a ball beyond them is gone.
local LEFT, RIGHT, BOTTOM = -5, 60, 45
-- The image profile folder of the level sheets.
local PROFILE = 'hd'
local HIGHSCORE_FILE = 'highscores.lua'
-- The menu's background colour (red, green, blue); a level's theme sets its own.
MENU_BG = {18, 28, 46}

-- The sounds that loaded, by name; empty without a sound device.
sounds = {}
local time = 0
local touchesBefore = 0
local lastHitSound = -1

-- The running level (nil in the menu); see startLevel.
local level = nil

-- loadLevel keeps its view of this table: it is emptied in place, never replaced.
deadBlocks = {}
-- The damage points the engine adds when blocks hit each other.
scoreTable = {blocks = {score = 0}}
-- The last level's outcome: its number, how many blocks broke, the score,
-- whether it was won and (notSaved) whether its score could not be saved.
levelResult = {}

-- Called once the file ran, and again whenever the game wants its values fresh.
function updateValues()
    g_bulletTimeFactor = 1
end

function onActivateAnalyticsEvents() end

-- Plays a loaded sound when sound effects are on.
function playSound(name)
    if sounds[name] and G.type(settings) == 'table' and settings.sfxEnabled ~= false then
        G.pcall(res.playAudio, name, gameVolume())
    end
end

-- A localised text with {0}, {1}... replaced by the arguments; the key itself
-- while no texts are loaded (or without the resources object).
function text(key, ...)
    local ok, s = false, nil
    if res then ok, s = G.pcall(res.getString, 'TEXTS_BASIC', key) end
    if not ok or G.type(s) ~= 'string' or s == '' then s = key end
    local args = {...}
    return (G.string.gsub(s, '{(%d)}', function(i) return G.tostring(args[G.tonumber(i) + 1]) end))
end

-- The best score kept for level number (nil before its first win).
function bestScore(number)
    local entry = G.type(highscores) == 'table' and highscores['level' .. number]
    return G.type(entry) == 'table' and entry.best or nil
end

local function sortedKeys(t)
    local keys = {}
    for k in G.pairs(t) do keys[#keys + 1] = k end
    G.table.sort(keys)
    return keys
end

-- The level's score: broken blocks' points and the damage points, frozen at
-- the outcome.
local function currentScore()
    if level.result then return levelResult.score end
    return level.score + scoreTable.blocks.score
end

-- The sprite of a block definition: its own when the level sheet has it, else
-- the menu's plain shapes (a sheet that did not load leaves the level playable).
local function spriteOf(def)
    if not def.sprite then return '' end
    if G.type(blockmetadata) == 'table' and blockmetadata[def.sprite] then return def.sprite end
    return def.radius and 'bar_off' or 'bar_on'
end

-- A ball at the launch point, named name.
local function placeBall(name)
    local b = level.ballKind
    createCircle(name, spriteOf(b.def), level.launchX, level.launchY, b.def.radius, b.mat.density, b.mat.friction,
        b.mat.restitution, true, true, b.z)
    objects.world[name].damageFactors = b.def.damageFactors
    objects.world[name].definition = b.def.definition
    objects.world[name].material = b.def.material
    level.names[#level.names + 1] = name
    level.ball = name
    level.ballState = 'waiting'
    level.aimVX, level.aimVY = LAUNCH_VX, LAUNCH_VY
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
        level.ballKind = {def = def, mat = mat, z = entry.z_order}
        level.launchX, level.launchY = entry.x, entry.y
        placeBall(name)
        return true
    end
    createBox(name, spriteOf(def), entry.x, entry.y, def.width, def.height, mat.density, mat.friction,
        mat.restitution, true, false, entry.z_order)
    level.names[#level.names + 1] = name
    if def.material == 'stone' then setTexture(name, 'pattern') end
    local t = objects.world[name]
    t.strength = def.strength
    t.defence = def.defence
    if def.strength then level.blocks[name] = def.points or 0 end
    t.definition = entry.definition
    t.material = def.material
    t.width, t.height = def.width, def.height
    if entry.angle and entry.angle ~= 0 then setRotation(name, entry.angle) end
    return true
end

-- The level's sheets through its requirement, and their sizes for the layout:
-- blockmetadata from the sheet, compometadata (the launch post) from the
-- composite file, whose boxes are computed from blockmetadata.
local function loadLevelAssets(number)
    if G.type(dyn) ~= 'table' then return end
    if level.previousRequirement then dyn.delayrelease(level.previousRequirement) end
    dyn.load('level' .. number)
    loadDATFileToTable(imagePath .. '/' .. PROFILE .. '/blocks.dat', 'blockmetadata')
    loadDATFileToTable(imagePath .. '/' .. PROFILE .. '/sling.dat', 'compometadata')
end

-- Why the last level did not start, shown in the menu (nil when it did).
levelNotice = nil

local function buildLevel(number, previous)
    for k in G.pairs(deadBlocks) do deadBlocks[k] = nil end
    scoreTable.blocks.score = 0
    loadLevel(levelPath .. '/level' .. number)
    if G.type(loadedObjects) ~= 'table' or G.type(loadedObjects.world) ~= 'table' then return false end
    level = {number = number, requirement = 'level' .. number, previousRequirement = previous, blocks = {},
             removed = {}, goals = {}, goalsLeft = 0, names = {}, destroyed = 0, score = 0, balls = 1,
             shots = G.tonumber(loadedObjects.shots) or 3, scale = loadedObjects.physicsToWorld or DEFAULT_SCALE,
             flight = 0, rest = 0, trailTime = 0}
    loadLevelAssets(number)
    if G.type(loadedObjects.theme) == 'string' then setTheme(loadedObjects.theme) end
    objects.world = {}
    objects.joints = {}
    local blocks, materials = blockTable.blocks, blockTable.materials
    for _, key in G.ipairs(sortedKeys(loadedObjects.world)) do
        buildObject(loadedObjects.world[key], blocks, materials)
    end
    for _, name in G.ipairs(loadedObjects.goals or {}) do
        if level.blocks[name] then
            level.goals[name] = true
            level.goalsLeft = level.goalsLeft + 1
        end
    end
    enableInGameParticlesNative(true)
    setParticleSystemLimits(LEFT * level.scale, RIGHT * level.scale)
    levelResult = {level = number, destroyed = 0, score = 0}
    setPhysicsEnabled(true)
    return true
end

-- Loads levels/level<number> and builds it from loadedObjects; false when it
-- did not load or a native refused one of its objects: the player stays in
-- the menu, which says so.
function startLevel(number)
    local previous = level and level.requirement
    level = nil
    levelNotice = nil
    local ok, built = G.pcall(buildLevel, number, previous)
    if ok and built then return true end
    if not ok then G.print('Level ' .. number .. ' could not be built: ' .. G.tostring(built)) end
    level = nil
    setPhysicsEnabled(false)
    levelNotice = text('MENU_LEVEL_FAILED', number)
    return false
end

-- Sends the waiting ball off with the given velocity (metres per second), the
-- current aim without one.
function launchBall(vx, vy)
    if not level or level.result or level.ballState == 'flying' or level.shots <= 0 then return end
    level.shots = level.shots - 1
    level.ballState = 'flying'
    level.flight, level.rest, level.trailTime = 0, 0, 0
    startNewTrajectory()
    setVelocity(level.ball, vx or level.aimVX, vy or level.aimVY)
    playSound('launch')
end

local function addParticles(name, count, x, y, w, h)
    if G.type(particleTable) == 'table' and G.type(particleTable.particles) == 'table' and particleTable.particles[name] then
        G.particles.addParticles(name, count, x, y, w, h, 0, 1, true)
    end
end

-- Ends the level: the outcome in levelResult; in the highscores the level's
-- best score (of the levels won), how often it was played and won, and the
-- date; saved.
local function finishLevel(won)
    local score = currentScore()
    level.result = won and 'won' or 'lost'
    level.resultTime = 0
    levelResult = {level = level.number, destroyed = level.destroyed, score = score, won = won}
    if G.type(highscores) ~= 'table' then highscores = {} end
    local key = 'level' .. level.number
    local entry = G.type(highscores[key]) == 'table' and highscores[key] or {}
    if won and (G.type(entry.best) ~= 'number' or score > entry.best) then
        entry.best = score
        level.newBest = true
    end
    entry.played = (G.tonumber(entry.played) or 0) + 1
    if won then entry.wins = (G.tonumber(entry.wins) or 0) + 1 end
    highscores[key] = entry
    highscores.lastPlayed = getCurrentTime()
    highscores.lastLevel = level.number
    -- A full or read-only disk costs the saved score, not the game.
    local saved, why = G.pcall(saveLuaFile, HIGHSCORE_FILE, 'highscores', true)
    if not saved then
        levelResult.notSaved = true
        G.print('The score could not be saved: ' .. G.tostring(why))
    end
    playSound(won and 'win' or 'lose')
end

-- Called after every physics step: blocks whose strength ran out leave the
-- world and score their points.
function removeBlocks()
    if not level then return end
    local names = sortedKeys(deadBlocks)
    for k in G.pairs(deadBlocks) do deadBlocks[k] = nil end
    local broke = false
    -- Once the level is decided its score stands; blocks still break.
    local scoring = not level.result
    for _, name in G.ipairs(names) do
        local points = level.blocks[name]
        if points then
            local t = objects.world[name]
            if G.type(t) == 'table' and t.x and t.y then
                local s = level.scale
                addParticles(t.material == 'stone' and 'stone_dust' or 'wood_chips', 14, t.x * s, t.y * s,
                    (t.width or 1) * s, (t.height or 1) * s)
            end
            removeObject(name)
            level.blocks[name] = nil
            level.removed[name] = true
            if scoring then
                level.destroyed = level.destroyed + 1
                level.score = level.score + points
            end
            if level.goals[name] then
                level.goals[name] = nil
                level.goalsLeft = level.goalsLeft - 1
            end
            broke = true
        end
    end
    if not broke then return end
    playSound('break')
    if not scoring then return end
    levelResult.destroyed, levelResult.score = level.destroyed, currentScore()
    if level.goalsLeft <= 0 then finishLevel(true) end
end

-- The ball hit a block: sparks and a puff in the trail where it is.
function vornCollision(player, other, impact, damage)
    if not level or impact < 2 then return end
    local t = objects.world[player]
    if G.type(t) ~= 'table' or not t.x then return end
    local s = level.scale
    addPuffToTrajectory(1, t.x * s, t.y * s)
    addParticles('sparks', 6, t.x * s, t.y * s, 8, 8)
    if time - lastHitSound > 0.1 then
        lastHitSound = time
        playSound('hit')
    end
end

-- Two blocks met; a damaging impact knocks.
function blockCollision(a, b, impact, hit)
    if hit and level and time - lastHitSound > 0.1 then
        lastHitSound = time
        playSound('hit')
    end
end

-- The flight of the ball: trail dots, and the end of the shot when it rests
-- or is gone; then the next ball, or the loss after the last.
local function updateShot(dt)
    local t = objects.world[level.ball]
    local x, y = G.type(t) == 'table' and t.x, G.type(t) == 'table' and t.y
    level.flight = level.flight + dt
    if x and level.flight < TRAIL_TIME then
        level.trailTime = level.trailTime + dt
        if level.trailTime >= TRAIL_EVERY then
            level.trailTime = level.trailTime - TRAIL_EVERY
            addToTrajectory(1, x * level.scale, y * level.scale)
        end
    end
    if getVelocity(level.ball) < REST_SPEED then level.rest = level.rest + dt else level.rest = 0 end
    local gone = not x or x < LEFT or x > RIGHT or y > BOTTOM
    if not (gone or level.rest >= REST_TIME or level.flight >= SHOT_TIME) then return end
    -- A spent ball stays where it lies, unless it left the level.
    if gone and x then removeObject(level.ball) end
    if level.shots > 0 then
        level.balls = level.balls + 1
        placeBall('ball' .. level.balls)
    else
        level.ballState = 'spent'
        finishLevel(false)
    end
end

-- Back to the menu: the level's objects and effects go, its sheets are
-- released at the next load.
function leaveLevel()
    if not level then return end
    for _, name in G.ipairs(level.names) do
        if objects.world[name] then removeObject(name) end
    end
    setPhysicsEnabled(false)
    G.particles.clearGameParticlesNative()
    startNewTrajectory()
    startNewTrajectory()
    if G.type(dyn) == 'table' then dyn.delayrelease(level.requirement) end
    setBGColor(MENU_BG[1], MENU_BG[2], MENU_BG[3])
    level = nil
end

-- Screen position of the waiting ball.
local function ballOnScreen()
    local t = objects.world[level.ball]
    if G.type(t) ~= 'table' or not t.x then return nil end
    return t.x * level.scale, t.y * level.scale
end

-- A finger that just came down (x, y in screen pixels).
local function levelTouched(x, y)
    if level.result then
        if level.resultTime > 0.5 then leaveLevel() end
        return
    end
    if level.ballState ~= 'waiting' then return end
    local bx, by = ballOnScreen()
    if bx and G.math.abs(x - bx) <= GRAB_RADIUS and G.math.abs(y - by) <= GRAB_RADIUS then
        level.ballState = 'aiming'
        level.grabX, level.grabY = bx, by
    end
end

-- The aim follows the finger: the pull back from the launch point, capped.
local function aimAt(x, y)
    local px, py = level.grabX - x, level.grabY - y
    local length = G.math.sqrt(px * px + py * py)
    if length > MAX_PULL then
        px, py = px * MAX_PULL / length, py * MAX_PULL / length
        length = MAX_PULL
    end
    level.pull = length
    level.aimVX, level.aimVY = px * PULL_TO_SPEED, py * PULL_TO_SPEED
end

local function updateLevel(dt, count, touch)
    updateBackgroundAndForegroundScrollingNative(dt, false)
    if level.result then
        level.resultTime = level.resultTime + dt
    elseif level.ballState == 'aiming' then
        if count > 0 and touch then
            aimAt(touch.x, touch.y)
        else
            -- Let go: a short pull puts the ball back.
            if (level.pull or 0) >= MIN_PULL then
                launchBall()
            else
                level.ballState = 'waiting'
                level.aimVX, level.aimVY = LAUNCH_VX, LAUNCH_VY
            end
            level.pull = 0
        end
    elseif level.ballState == 'flying' then
        updateShot(dt)
    end
end

function update(scaledDt, dt)
    time = time + dt
    local count = touchcount or 0
    local _, touch = G.next(touches or {})
    if count > 0 and touchesBefore == 0 and touch then
        if level then
            levelTouched(touch.x, touch.y)
        elseif menuTouched then
            menuTouched(touch.x, touch.y)
        end
    end
    touchesBefore = count
    if level then updateLevel(dt, count, touch) end
    if updateMusic then updateMusic() end
end

function updateLevelEffects(scaledDt) end
function selectObjectAnimation() end
function setAnimationByName() end

-- action is "PUSH" or "RELEASE", key a key name.
function button(action, key)
    if action ~= 'PUSH' then return end
    if key == 'VOLUME_UP' or key == 'VOLUME_DOWN' or key == 'ADD' or key == 'SUBTRACT' then
        playSound('click')
    elseif level then
        if level.result and (key == 'RETURN' or key == 'SPACE' or key == 'ESCAPE') then
            leaveLevel()
        elseif key == 'SPACE' or key == 'RETURN' then
            launchBall()
        elseif key == 'ESCAPE' then
            leaveLevel()
        end
    elseif menuKey then
        menuKey(key)
    end
end

function motion(x, y)
    if not level and menuMotion then menuMotion(x, y) end
end

function gamePaused(elapsedMs) end
function gameResumed(elapsedMs) end
function sendEvent(id, params) end

-- The store's answers: the payment service starts once the account's login is
-- accepted and answers here; the sample sells nothing.
Payment = {}
for _, name in G.ipairs({'onPaymentProviderInitializationResponse', 'onCatalogFetchResponse',
        'onPurchaseResponse', 'onRestoreResponse', 'onWalletFetchResponse', 'onCodeRedeemResponse'}) do
    Payment[name] = function(answer) end
end

-- The font of the texts over the sky (hudFont, set once it is made); the
-- menu's small one without it.
function useHudFont()
    res.useFont(hudFont or 'small')
end

local function drawCentred(font, str, x, y)
    res.useFont(font)
    res.drawString('', str, x, y, 'VCENTER', 'HCENTER')
end

-- The launch post beside the launch point, standing on the ground line below
-- the ball: its box (width, height and the pivot's place in it) comes from the
-- composite file.
local function drawLaunchPost()
    local box = G.type(compometadata) == 'table' and compometadata.SLING
    local ball = G.type(blockmetadata) == 'table' and blockmetadata.BALL_RED
    if not box or not ball then return end
    local s = level.scale
    local groundY = level.launchY * s + ball.height / 2
    local right = level.launchX * s - ball.width / 2 - 4
    drawCompoSprite('SLING', right - box.width + box.pivotX, groundY - box.height + box.pivotY, 1, 1)
end

-- The balls left, in a row below the score, spaced by the ball sprite's width.
local function drawShotsLeft()
    local ball = G.type(blockmetadata) == 'table' and blockmetadata.BALL_RED
    if not ball then return end
    local left = level.ballState == 'flying' and level.shots or level.shots - 1
    for i = 1, left do
        res.drawSprite('BALL_RED', 24 + (i - 1) * (ball.width + 6), 72, 'TOP', 'LEFT')
    end
end

local function drawResult(score)
    res.drawSprite('button', 512, 330, 'VCENTER', 'HCENTER')
    drawCentred('menu', text(level.result == 'won' and 'RESULT_WON' or 'RESULT_LOST'), 512, 312)
    drawCentred(hudFont or 'small', text('RESULT_SCORE', score) .. (level.newBest and ('   ' .. text('RESULT_BEST')) or ''),
        512, 355)
    useHudFont()
    res.drawString('', text('RESULT_TAP'), 512, 410, 'VCENTER', 'HCENTER')
    if levelResult.notSaved then res.drawString('', text('RESULT_NOT_SAVED'), 512, 450, 'VCENTER', 'HCENTER') end
end

-- The level: the theme's sky, hills, grass and ground around the launch post
-- and the objects in z order (with the trail and the particles), the goal
-- marks, the sling scope while the ball waits or is aimed, the score line and
-- the outcome. The object and theme drawing leave their last transform in the
-- draw state: the camera's identity transform is set again after them.
local function drawLevel()
    local s = level.scale
    drawBackgroundNative()
    setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
    drawLaunchPost()
    drawGameNative()
    drawForegroundNative()
    setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
    if G.type(blockmetadata) == 'table' and blockmetadata.GOAL_MARK then
        for _, name in G.ipairs(sortedKeys(level.goals)) do
            local t = objects.world[name]
            if G.type(t) == 'table' and t.x then
                res.drawSprite('GOAL_MARK', t.x * s, (t.y - (t.height or 1) / 2) * s - 14, 'VCENTER', 'HCENTER')
            end
        end
    end
    local ball = objects.world[level.ball]
    if not level.result and level.ballState ~= 'flying' and G.type(ball) == 'table' and ball.x and ball.y then
        rubberBandPos = {x = ball.x, y = ball.y}
        physicsToWorld = s
        drawSlingScopeNative(level.aimVX, level.aimVY)
    end
    local score = currentScore()
    useHudFont()
    local best = bestScore(level.number)
    res.drawString('', text('LEVEL_HUD', level.number, score, best or '-'), 24, 24, 'TOP', 'LEFT')
    drawShotsLeft()
    if level.result then drawResult(score) end
end

function draw()
    if level then
        drawLevel()
    elseif drawMenu then
        drawMenu()
    end
end

-- The menu's drawing and input (menuTouched, menuKey, menuMotion, drawMenu).
G.pcall(loadLuaFile, scriptPath .. '/menu.lua', '')
