/*
 * Helpers for the tests: one makes a uniquely named folder on disk, the other turns bytes into
 * readable hex.
 */
#include "support.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace support {

std::string makeTempFolder(const std::string &prefix)
{
    const char *base = getenv("TMPDIR");
    std::string folder = base && *base ? base : std::filesystem::temp_directory_path().string();
    std::string pattern = folder + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable copy ending in a null
    // byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return name.data();
}

std::string hexBytes(const std::string &bytes, const char *separator)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += separator;
        // Unsigned first: a negative char would index before the table. 0x1b gives digits[1] and
        // digits[11], "1b".
        unsigned char c = (unsigned char)bytes[i];
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace support
