// The menu bar: the labels on one row and the loop in which the user picks one.
#ifndef MENU_MENUBAR_H
#define MENU_MENUBAR_H

#include <stdint.h>

#include "menufile.h"

void drawMenuBar(MenuItem *firstItem, int16_t row, int16_t column);
// The chosen item (Enter), or 0 (Esc).
MenuItem *chooseMenuItem(MenuItem *firstItem);

#endif
