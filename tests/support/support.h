// What the test programs share: folders of their own and byte dumps for messages.
#ifndef TESTS_SUPPORT_SUPPORT_H
#define TESTS_SUPPORT_SUPPORT_H

#include <string>

namespace support {

// A new folder of the test's own under $TMPDIR (else the system's temporary folder),
// named prefix-XXXXXX; throws when none can be made. Removing it is the caller's.
std::string makeTempFolder(const std::string &prefix);

// The bytes as two lower-case hex digits each, separator between them ("1b 5b").
std::string hexBytes(const std::string &bytes, const char *separator = " ");

}  // namespace support

#endif
