// Starting Allegro on X, where the server may briefly turn a client away.
#pragma once

// allegro_init, asked again for up to a second: an X server left with no
// client resets itself, and while it does it refuses new connections, so a
// menu visit or a run that starts just after the other closed can meet that
// moment. 1 when Allegro started.
int start_allegro();
