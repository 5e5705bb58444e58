// The line's speed as the terminal's modes give it: the system's speed codes read as bits
// a second, whatever form speed_t has here.
#include <gtest/gtest.h>

#include <string.h>
#include <termios.h>

#include "pc/posix/tty-speed.h"

namespace {

TEST(LineSpeed, TheOutputSpeedInBitsASecond)
{
    const struct {
        speed_t code;
        long baud;
    } cases[] = {
        {B300, 300}, {B1200, 1200}, {B2400, 2400}, {B9600, 9600}, {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
        {B0, 0},   // hang up: no speed to fit anything to
    };
    for (const auto &c : cases) {
        struct termios modes;
        memset(&modes, 0, sizeof modes);
        ASSERT_EQ(cfsetospeed(&modes, c.code), 0);
        EXPECT_EQ(lineSpeedOf(&modes), c.baud) << c.baud;
    }
}

} // namespace
