// The fixtures and screen states that several of the rough tests share.
#ifndef TESTS_HOSTILE_COMMON_H
#define TESTS_HOSTILE_COMMON_H

#include "hostile.h"

#include <string>
#include <vector>

namespace hostile {

// A menu whose first entry runs long and says which process it is; the second says so
// too and waits for a line; the third ends at once.
inline const std::string signalMenu = colourDirectives +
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

inline bool noticeReady(const e2e::Terminal &t)
{
    return e2e::noticePromptProblem(t).empty();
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

}  // namespace hostile

#endif
