-- Test-only companion of the sample game's logic for the services end-to-end
-- suite: run after gamelogic.lua in the game's table, it records what the game
-- core and the service objects report to the scripts, and offers the calls a
-- game makes on those objects. Nothing here is shipped.
local G = _G

e2e = {events = {}, gameCenter = {}, answers = {}, ads = {}, variant = 0}

-- A value as sorted text: tables as {k=v,...}, anything else through tostring.
local function show(v)
    if G.type(v) ~= 'table' then return G.tostring(v) end
    local keys = {}
    for k in G.pairs(v) do keys[#keys + 1] = k end
    G.table.sort(keys, function(a, b) return G.tostring(a) < G.tostring(b) end)
    local parts = {}
    for _, k in G.ipairs(keys) do parts[#parts + 1] = G.tostring(k) .. '=' .. show(v[k]) end
    return '{' .. G.table.concat(parts, ',') .. '}'
end
e2e.show = show

local function push(list, text) list[#list + 1] = text end

-- The game core's events reach the sample's own handler as before.
local sampleSendEvent = sendEvent
function sendEvent(id, params)
    push(e2e.events, G.tostring(id) .. show(params))
    if sampleSendEvent then sampleSendEvent(id, params) end
end

-- The Game Center bridge's calls into the scripts.
for _, name in G.ipairs({'enableGameCenter', 'disableGameCenter', 'hideLoadingInitGameCenter',
    'hideLoadingLeaderboards', 'hideLoadingAchievements', 'setIndicatorPositions',
    'achievementRegisteredCallback'}) do
    this[name] = function(...) push(e2e.gameCenter, name .. show({...})) end
end

-- The payment bridge's answers.
Payment = {}
for _, name in G.ipairs({'onPaymentProviderInitializationResponse', 'onCatalogFetchResponse',
    'onPurchaseResponse', 'onRestoreResponse', 'onWalletFetchResponse', 'onCodeRedeemResponse'}) do
    Payment[name] = function(t) push(e2e.answers, name .. show(t)) end
end

-- The variant configuration's listener.
function e2e.listenToVariant()
    G.VariantConfig.addListener({onVariantConfigChanged = function() e2e.variant = e2e.variant + 1 end})
end

-- The ads object's callbacks, each recorded as "field(arg,...)".
function e2e.listenToAds()
    local ads = G.native_WexelAds
    for _, field in G.ipairs({'serviceAvailable', 'adStateChanged', 'adSizeChanged', 'adRewardStateChanged',
        'onShow', 'onHide', 'onRenderableAdReady'}) do
        ads[field] = function(...) push(e2e.ads, field .. show({...})) end
    end
end
