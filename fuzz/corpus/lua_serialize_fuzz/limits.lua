co = coroutine.create(function(a) local t = { a } coroutine.yield(t) return t end)
local ok, v = coroutine.resume(co, 5)
saved = { v = v, when = os.time{year = 2000, month = 1, day = 1} }
shared = { 1 } both = { shared, shared }
while true do end
