-- The sample game's start-up assets and menu, run into the game object's table
-- by gamelogic.lua: the title, a button for each of the three levels with its
-- best score (the chosen one framed), "Play", the sound and music switches, the
-- volume bar (the volume keys change the volume the engine keeps in the
-- settings) and the line saying when a level was last played. A level with a
-- best score (one won) wears a medal. With the cloud's ads object, a native
-- cross-promotion ad sits in the top right corner once its sheet has arrived.
local G = _G
local res = G.res

-- The menu is laid out on a landscape screen of 1024 x 768 pixels.
local W = 1024
local LEVEL_Y, LEVEL_DX = 320, 300
local PLAY_Y = 440
local SWITCH_Y, SWITCH_DX = 535, 100
local BAR_SEGMENTS = 10
local BAR_TOP = 610
local LEVELS = 3

local chosen = 1
local musicPlaying = false

-- The cross-promotion ad: its placement, its sheet's (and sprite's) name, and
-- its box of 240 x 120 pixels (the image the sheet describes) in the top right
-- corner, clear of the buttons and of the points the input scripts tap.
local AD_PLACEMENT = 'InGameNative.MainMenuCrossPromo'
local AD_SHEET = 'AD_' .. AD_PLACEMENT
local AD_W, AD_H = 240, 120
local AD_RIGHT, AD_TOP = W - 16, 16
-- registered: the placement was given to the ads object; ready: its sheet is in
-- the resources; seen: the impression of the ad now held was tracked.
local ad = {registered = false, ready = false, seen = false}

-- The requirement of each level for the dynamic handler: the block sheet and
-- the launch post's composite.
local function levelRequirements()
    local req = {}
    for n = 1, LEVELS do req['level' .. n] = {sheets = {'blocks'}, compos = {'sling'}} end
    return req
end

-- The volume as the engine keeps it in the settings (1 before the first change).
function gameVolume()
    if G.type(settings) == 'table' and G.type(settings.volume) == 'number' then return settings.volume end
    return 1
end

-- Starts or stops the music as the settings want it.
function updateMusic()
    if not sounds.music then return end
    local wanted = G.type(settings) == 'table' and settings.musicEnabled == true
    if wanted and not musicPlaying then
        musicPlaying = G.pcall(res.playAudio, 'music', gameVolume(), true, 1)
    elseif not wanted and musicPlaying then
        G.pcall(res.stopAudio, 'music')
        musicPlaying = false
    end
end

-- Everything the menu and the levels draw and play, and the handler of the
-- level sheets; the text language is chosen after this.
function createStartUpAssets()
    setBGColor(MENU_BG[1], MENU_BG[2], MENU_BG[3])
    res.createSpriteSheet('images/menu.json')
    res.createSpriteSheet('images/pattern.json')
    res.createSpriteSheet('images/theme.json')
    res.createBitmapFont('fonts/title.font.json')
    res.createSystemFont('menu', 'DejaVuSans', 36, 255, 255, 255, 255)
    res.createSystemFont('small', 'DejaVuSans', 22, 200, 210, 225, 255)
    res.createSystemFont('hud', 'DejaVuSans', 24, 255, 255, 255, 255)
    hudFont = 'hud'
    res.createTextGroupSet('localization/TEXTS_BASIC.lang')
    -- The handler can be made once a run.
    if dyn == nil then
        createDynamicHandler('dyn')
        dyn.setselector(function(name) return 'hd' end)
        dyn.addreq(levelRequirements())
    end
    if G.type(settings) == 'table' then
        if settings.sfxEnabled == nil then settings.sfxEnabled = true end
        if settings.musicEnabled == nil then settings.musicEnabled = true end
    end
    -- No sound device (or none wanted): the game stays silent.
    if G.pcall(res.createAudioOutput, 2, 16, 44100) then
        for _, name in G.ipairs({'click', 'hit', 'break', 'launch', 'win', 'lose'}) do
            if G.pcall(res.createAudio, 'audio/' .. name .. '.wav', name, false) then sounds[name] = true end
        end
        if G.pcall(res.createAudio, 'audio/music.wav', 'music', true) then sounds.music = true end
    end
    -- The level played last is chosen again.
    local last = G.type(highscores) == 'table' and G.tonumber(highscores.lastLevel)
    if last and last >= 1 and last <= LEVELS then chosen = G.math.floor(last) end
    updateMusic()
end

local function levelX(n)
    return W / 2 + (n - 2) * LEVEL_DX
end

local function inside(x, y, cx, cy, w, h)
    return x >= cx - w / 2 and x < cx + w / 2 and y >= cy - h / 2 and y < cy + h / 2
end

local function toggle(key)
    if G.type(settings) ~= 'table' then return end
    settings[key] = not settings[key]
    updateMusic()
    playSound('click')
end

-- Registers the native placement once the ads object exists (offline it does
-- not); the object ignores a placement until its ad service exists, so the
-- placement is given again when the service becomes available.
local function registerAd()
    local ads = G.native_WexelAds
    if ad.registered or G.type(ads) ~= 'table' then return end
    ad.registered = true
    ads.onRenderableAdReady = function(placement)
        if placement ~= AD_PLACEMENT then return end
        ad.ready = true
        ad.seen = false
    end
    ads.adStateChanged = function(placement, state)
        if placement ~= AD_PLACEMENT then return end
        if state == 'failed' or state == 'hidden' then ad.ready = false end
    end
    ads.serviceAvailable = function() ads.addPlacementNative(AD_PLACEMENT, function() end) end
    ads.addPlacementNative(AD_PLACEMENT, function() end)
end

local function adTouched(x, y)
    if not ad.ready then return false end
    if not inside(x, y, AD_RIGHT - AD_W / 2, AD_TOP + AD_H / 2, AD_W, AD_H) then return false end
    G.native_WexelAds.click(AD_PLACEMENT)
    playSound('click')
    return true
end

local function drawAd()
    registerAd()
    if not ad.ready then return end
    res.drawSprite(AD_SHEET, AD_RIGHT, AD_TOP, 'TOP', 'RIGHT')
    if not ad.seen then
        ad.seen = true
        G.native_WexelAds.trackImpression(AD_PLACEMENT)
    end
end

-- A finger that just came down on the menu.
function menuTouched(x, y)
    if adTouched(x, y) then return end
    for n = 1, LEVELS do
        if inside(x, y, levelX(n), LEVEL_Y, 280, 96) then
            chosen = n
            playSound('click')
            return
        end
    end
    if inside(x, y, W / 2, PLAY_Y, 400, 96) then
        startLevel(chosen)
    elseif inside(x, y, W / 2 - SWITCH_DX, SWITCH_Y, 180, 56) then
        toggle('sfxEnabled')
    elseif inside(x, y, W / 2 + SWITCH_DX, SWITCH_Y, 180, 56) then
        toggle('musicEnabled')
    end
end

-- Left and right choose the level, return or space plays it.
function menuKey(key)
    if key == 'LEFT' then
        chosen = chosen > 1 and chosen - 1 or LEVELS
    elseif key == 'RIGHT' or key == 'TAB' then
        chosen = chosen < LEVELS and chosen + 1 or 1
    elseif key == 'RETURN' or key == 'SPACE' then
        startLevel(chosen)
    end
end

-- The pointer over a level button chooses it.
function menuMotion(x, y)
    for n = 1, LEVELS do
        if inside(x, y, levelX(n), LEVEL_Y, 280, 96) then chosen = n end
    end
end

local function twoDigits(n)
    return G.string.format('%02d', G.math.floor(n))
end

-- When a level was last played, through the calendar of the saved date.
local function lastPlayedLine()
    local last = G.type(highscores) == 'table' and highscores.lastPlayed
    if G.type(last) ~= 'table' or G.type(last.year) ~= 'number' then return text('LAST_NEVER') end
    local now = getCurrentTime()
    local days = getTimeDifferenceInCalendarDays(now, last)
    local at = twoDigits(last.hour or 0) .. ':' .. twoDigits(last.minutes or 0)
    if days <= 0 then return text('LAST_TODAY', at) end
    if days == 1 then return text('LAST_YESTERDAY', at) end
    return text('LAST_DAYS', days)
end

local function drawLevelButton(n)
    local x = levelX(n)
    if n == chosen then res.drawSprite('level_frame', x, LEVEL_Y, 'VCENTER', 'HCENTER') end
    res.drawSprite('level_button', x, LEVEL_Y, 'VCENTER', 'HCENTER')
    local best = bestScore(n)
    if best then res.drawSprite('medal', x + 112, LEVEL_Y - 18, 'VCENTER', 'HCENTER') end
    res.useFont('menu')
    res.drawString('', text('MENU_LEVEL', n), x, LEVEL_Y - 18, 'VCENTER', 'HCENTER')
    useHudFont()
    res.drawString('', best and text('MENU_BEST', best) or text('MENU_NO_BEST'), x, LEVEL_Y + 26, 'VCENTER',
        'HCENTER')
end

local function drawSwitch(x, on, onKey, offKey)
    res.drawSprite(on and 'switch_on' or 'switch_off', x, SWITCH_Y, 'VCENTER', 'HCENTER')
    useHudFont()
    res.drawString('', text(on and onKey or offKey), x, SWITCH_Y, 'VCENTER', 'HCENTER')
end

function drawMenu()
    res.drawSprite('badge', W / 2, 100, 'VCENTER', 'HCENTER')
    res.useFont('title.font')
    res.drawString('', 'Plumora', W / 2, 180, 'TOP', 'HCENTER')
    for n = 1, LEVELS do drawLevelButton(n) end
    res.drawSprite('button', W / 2, PLAY_Y, 'VCENTER', 'HCENTER')
    res.useFont('menu')
    res.drawString('', text('MENU_PLAY'), W / 2, PLAY_Y, 'VCENTER', 'HCENTER')
    local s = G.type(settings) == 'table' and settings or {}
    drawSwitch(W / 2 - SWITCH_DX, s.sfxEnabled ~= false, 'MENU_SOUND_ON', 'MENU_SOUND_OFF')
    drawSwitch(W / 2 + SWITCH_DX, s.musicEnabled ~= false, 'MENU_MUSIC_ON', 'MENU_MUSIC_OFF')

    res.useFont('small')
    res.drawString('TEXTS_BASIC', 'MENU_VOLUME', W / 2, BAR_TOP - 8, 'BOTTOM', 'HCENTER')
    -- One lit segment per tenth of the volume.
    local lit = G.math.floor(gameVolume() * BAR_SEGMENTS + 0.5)
    local left = W / 2 - (BAR_SEGMENTS * 40 - 8) / 2
    for i = 1, BAR_SEGMENTS do
        res.drawSprite(i <= lit and 'bar_on' or 'bar_off', left + (i - 1) * 40, BAR_TOP, 'TOP', 'LEFT')
    end
    res.drawString('', levelNotice or lastPlayedLine(), W / 2, 700, 'VCENTER', 'HCENTER')
    res.drawString('TEXTS_BASIC', 'MENU_HINT', W / 2, 750, 'BOTTOM', 'HCENTER')
    drawAd()
end
