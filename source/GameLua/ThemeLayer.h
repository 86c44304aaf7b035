// One background or foreground layer of the level's theme.
#pragma once

struct ThemeLayer {};
