/*
 * Points both hooks at Allegro's own dialogs until something reassigns them.
 */
#include "platform/gui_hooks.h"

#include <allegro.h>

AlertFunction gui_alert = alert;
FileSelectFunction gui_file_select = file_select_ex;
