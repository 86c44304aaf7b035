-- The level themes: sky and ground colours (red, green, blue, 0 to 255) and the
-- layer lists { name, sprite, parallax, scale, scrollSpeed, tiled, offsetX,
-- offsetY }. The hills stand on the ground line (y 680 at scale 1.5); the grass
-- strip's pivot lies 672 pixels above it, so the ground band starts below it.
meadow = {skyColor = {r = 112, g = 170, b = 214}, groundColor = {r = 92, g = 128, b = 60}, staticColor = {},
          bgLayers = {{'hills', 'THEME_HILL', 0.5, 1.5, 0, true, 0, 453.33}},
          fgLayers = {{'grass', 'THEME_GRASS', 1, 1}}}
dusk = {skyColor = {r = 62, g = 48, b = 90}, groundColor = {r = 70, g = 64, b = 58}, staticColor = {},
        bgLayers = {{'hills', 'THEME_HILL', 0.5, 1.5, 0, true, 0, 453.33}},
        fgLayers = {{'grass', 'THEME_GRASS', 1, 1}}}
