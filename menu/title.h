// The title screen: a framed picture revealed cell by cell in pseudo-random order,
// and the shift-register generator behind that order.
#ifndef MENU_TITLE_H
#define MENU_TITLE_H

#include <stdint.h>

enum { titleBufferSize = 2000 };

extern const uint16_t titleArt[];
extern uint16_t randomState[2];      // low word, high word
extern const char productTitle[];    // 18 characters

void seedRandom(void);
uint16_t randomBits(int16_t count);
void showTitleScreen(char *buffer, int16_t attribute, const char *title, int16_t titleLength);

#endif
