// Allegro for Linux lacks the DOS graphics driver ids that "options.dat"
// stores by index. They are defined here with their four-letter ids, so the
// table keeps its meaning; setting such a mode fails like any unavailable one.
#pragma once

#include <allegro.h>

#ifndef GFX_VGA
#define GFX_VGA AL_ID('V', 'G', 'A', ' ')
#endif
#ifndef GFX_MODEX
#define GFX_MODEX AL_ID('M', 'O', 'D', 'X')
#endif
#ifndef GFX_VESA1
#define GFX_VESA1 AL_ID('V', 'B', 'E', '1')
#endif
#ifndef GFX_VESA2B
#define GFX_VESA2B AL_ID('V', 'B', '2', 'B')
#endif
#ifndef GFX_VESA2L
#define GFX_VESA2L AL_ID('V', 'B', '2', 'L')
#endif
#ifndef GFX_VESA3
#define GFX_VESA3 AL_ID('V', 'B', 'E', '3')
#endif
#ifndef GFX_VBEAF
#define GFX_VBEAF AL_ID('V', 'B', 'A', 'F')
#endif
#ifndef GFX_XTENDED
#define GFX_XTENDED AL_ID('X', 'T', 'N', 'D')
#endif
