// The title screen: a framed picture revealed cell by cell in pseudo-random order,
// and the shift-register generator behind that order.
#ifndef MENU_TITLE_H
#define MENU_TITLE_H

#include <stdint.h>

enum { titleBufferSize = 2000 };

enum { productTitleLength = 18 };
extern const char productTitle[productTitleLength + 1];

void seedRandom(void);
// The title screen drawn from the picture in buffer (titleBufferSize bytes, which it
// uses up as work space), with title centred in it.
void showTitleScreen(char *buffer, int16_t attribute, const char *title, int16_t titleLength);

// ---------------------------------------------------------------- for the tests

extern const uint16_t titleArt[];
extern uint16_t randomState[2];      // low word, high word

uint16_t randomBits(int16_t count);

// The generator as the program finds it when loaded.
inline void resetTitleForTests(void)
{
    randomState[0] = 0;
    randomState[1] = 0;
}

#endif
