-- Background colours of the level themes (red, green, blue).
meadow = {sky = {112, 170, 214}, ground = {92, 128, 60}}
dusk = {sky = {62, 48, 90}, ground = {70, 64, 58}}
