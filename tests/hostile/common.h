// The fixtures and screen states that several of the rough tests share.
#ifndef TESTS_HOSTILE_COMMON_H
#define TESTS_HOSTILE_COMMON_H

#include "hostile.h"

#include <string>
#include <vector>

namespace hostile {

inline const std::string productTitle = "Vantor Series 7100";

// Colours other than the terminal's own, so that a pen left set would show.
inline const std::string colours = "SET COLOR FOREGRND LIGHT CYAN\nSET COLOR BACKGRND BLUE\n";

// A menu whose first entry runs long and says which process it is; the second says so
// too and waits for a line; the third ends at once.
inline const std::string signalMenu = colours +
                                      "echo $$ > cmd.pid; exec sleep 30\n"
                                      "echo $$ > read.pid; read reply\n"
                                      "true\n";

// The menu screen of signalMenu stands and waits for a key on the first entry.
inline bool menuReady(const e2e::Terminal &t, const std::string &firstLabel = "echo")
{
    return t.text(12, 54, 18) == productTitle &&
           t.text(22, 3, (int)firstLabel.size()) == firstLabel &&
           t.cursor() == e2e::Position{22, 3};
}

// The title screen has begun to build itself up and the menu bar is not there yet.
inline bool titleDrawing(const e2e::Terminal &t)
{
    if (t.text(22, 3, 4) == "echo")
        return false;
    int shown = 0;
    for (int r = 1; r < 19; ++r)
        for (int c = 1; c < 79; ++c)
            if (t.cell(r, c).ch != U' ')
                ++shown;
    return shown >= 20;
}

inline const std::string noticePrompt = "Strike a key when ready . . .";

inline bool noticeReady(const e2e::Terminal &t)
{
    return t.text(23, 0, (int)noticePrompt.size()) == noticePrompt &&
           t.cursor() == e2e::Position{23, (int)noticePrompt.size()};
}

// "" when no cell holds the marker that Terminal::scribble() wrote.
inline std::string scribbleLeft(const e2e::Terminal &t, char32_t marker = U'#')
{
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (t.cell(r, c).ch == marker)
                return "cell (" + std::to_string(r) + ", " + std::to_string(c) +
                       ") was not repainted";
    return "";
}

inline e2e::Options programOptions(const std::string &program, const std::string &cwd,
                                   const std::vector<std::string> &args = {})
{
    e2e::Options options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = cwd;
    return options;
}

}  // namespace hostile

#endif
