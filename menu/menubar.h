// The menu bar: the labels on one row and the loop in which the user picks one.
#ifndef MENU_MENUBAR_H
#define MENU_MENUBAR_H

#include <stdint.h>

#include "../lib/draw.h"
#include "menufile.h"

// The labels in the normal attribute, each two columns after the last; every item
// keeps where its label stands.
void drawMenuBar(MenuItem *firstItem, int16_t row, int16_t column, TextAttribute normal);
// The chosen item (Enter), or 0 (Esc). The label under the highlight is shown in
// highlight and goes back to normal when the highlight leaves it.
MenuItem *chooseMenuItem(MenuItem *firstItem, TextAttribute normal, TextAttribute highlight);

#endif
