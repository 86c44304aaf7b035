-- The sample game's logic: a menu drawn through the resource object "res", with a
-- volume bar that follows the volume keys. The engine runs this file in the game
-- object's table; the standard library is reached through _G.
local G = _G
local res = G.res

-- The menu is laid out on a landscape screen of 1024 x 768 pixels.
local W = 1024
local PLAY_Y, OPTIONS_Y = 330, 450
local BAR_SEGMENTS = 10
local BAR_TOP = 590

local clickLoaded = false
local playClick = false
local selected = 0
local time = 0

-- Called once the file ran, and again whenever the game wants its values fresh.
function updateValues()
    g_bulletTimeFactor = 1
end

function onActivateAnalyticsEvents() end

-- Everything the menu draws; the text language is chosen after this.
function createStartUpAssets()
    setBGColor(18, 28, 46)
    res.createSpriteSheet('images/menu.json')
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

function update(scaledDt, dt)
    time = time + dt
    if playClick and clickLoaded then
        res.playAudio('click', volume())
    end
    playClick = false
end

function updateLevelEffects(scaledDt) end
function removeBlocks() end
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

function draw()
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
