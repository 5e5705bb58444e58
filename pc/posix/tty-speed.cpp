#include "tty-speed.h"

// Where speed_t holds codes (Linux), not the numbers themselves (the BSDs), only a table
// says what a code means; the speeds past POSIX's are there wherever the system has them.
long lineSpeedOf(const struct termios *modes)
{
    static const struct {
        speed_t code;
        long baud;
    } speeds[] = {
        {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200},
        {B300, 300}, {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400},
        {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
#ifdef B7200
        {B7200, 7200},
#endif
#ifdef B14400
        {B14400, 14400},
#endif
#ifdef B28800
        {B28800, 28800},
#endif
#ifdef B57600
        {B57600, 57600},
#endif
#ifdef B76800
        {B76800, 76800},
#endif
#ifdef B115200
        {B115200, 115200},
#endif
#ifdef B230400
        {B230400, 230400},
#endif
#ifdef B460800
        {B460800, 460800},
#endif
#ifdef B921600
        {B921600, 921600},
#endif
    };
    speed_t code = cfgetospeed(modes);
    for (const auto &speed : speeds)
        if (speed.code == code)
            return speed.baud;
    return 0;
}
