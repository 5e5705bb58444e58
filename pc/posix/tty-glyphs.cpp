#include "tty-glyphs.h"

// Stand-ins for a terminal without UTF-8: lines and corners of the frames, blocks and
// shades, the arrows; a '?' for everything else that ASCII lacks.
static uint8_t asciiStandIn(uint8_t character)
{
    if (character >= 32 && character < 127)
        return character;
    switch (character) {
    case 0x00: case 0xFF:
        return ' ';
    case 0xB3: case 0xBA:
        return '|';
    case 0xC4:
        return '-';
    case 0xCD:
        return '=';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE:
    case 0xDF: case 0xFE: case 0x16:
        return '#';
    case 0x10: case 0x1A:
        return '>';
    case 0x11: case 0x1B:
        return '<';
    case 0x18: case 0x1E:
        return '^';
    case 0x19: case 0x1F:
        return 'v';
    case 0x07: case 0xF9: case 0xFA:
        return '.';
    default:
        // The remaining lines, corners and junctions of both frame styles.
        if (character >= 0xB4 && character <= 0xDA)
            return '+';
        return '?';
    }
}

uint8_t glyphLineDrawing(uint8_t character)
{
    switch (character) {
    case 0xC4: case 0xCD:                       return 'q';   // horizontal
    case 0xB3: case 0xBA:                       return 'x';   // vertical
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';   // top left
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';   // top right
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';   // bottom left
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';   // bottom right
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';   // left junction
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';   // right junction
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';   // top junction
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';   // bottom junction
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';   // crossing
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE:
    case 0xDF:                                  return 'a';   // blocks and shades
    case 0x04:                                  return '`';   // diamond
    case 0xF8:                                  return 'f';   // degree
    case 0xF1:                                  return 'g';   // plus-minus
    case 0xF3:                                  return 'y';   // less or equal
    case 0xF2:                                  return 'z';   // greater or equal
    case 0xE3:                                  return '{';   // pi
    case 0x9C:                                  return '}';   // pound
    case 0xF9: case 0xFA:                       return '~';   // centred dot
    default:                                    return 0;
    }
}

int glyphBytes(uint8_t character, bool utf8, uint8_t *out)
{
    if (!utf8) {
        out[0] = asciiStandIn(character);
        return 1;
    }
    uint16_t point = cp437CodePoint(character);
    if (point < 0x80) {
        out[0] = (uint8_t)point;
        return 1;
    }
    if (point < 0x800) {
        out[0] = (uint8_t)(0xC0 | (point >> 6));
        out[1] = (uint8_t)(0x80 | (point & 0x3F));
        return 2;
    }
    out[0] = (uint8_t)(0xE0 | (point >> 12));
    out[1] = (uint8_t)(0x80 | ((point >> 6) & 0x3F));
    out[2] = (uint8_t)(0x80 | (point & 0x3F));
    return 3;
}

bool glyphIsBlank(uint8_t character)
{
    return character == 0x00 || character == 0x20;
}
