// Feeds every file of the given folders (or the given files) to the fuzz target once,
// so that the corpus runs as a regression test with the ordinary compiler. A fault
// aborts inside the target, after the name of the file has been printed; an input that
// hangs (a corrupted heap can send an allocation round in circles) is stopped the same
// way after a while.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size);

static void addInputs(const std::string &path, std::vector<std::string> &inputs)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "no such input: %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(info.st_mode)) {
        inputs.push_back(path);
        return;
    }
    DIR *folder = opendir(path.c_str());
    while (dirent *entry = readdir(folder))
        if (entry->d_name[0] != '.')
            addInputs(path + "/" + entry->d_name, inputs);
    closedir(folder);
}

static void hung(int)
{
    static const char message[] = "the input above hung\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    std::abort();
}

int main(int argc, char **argv)
{
    std::signal(SIGALRM, hung);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
        addInputs(argv[i], inputs);
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    for (const std::string &name : inputs) {
        std::ifstream in(name, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s\n", name.c_str());
        alarm(20);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    alarm(0);
    std::printf("%zu inputs passed\n", inputs.size());
    return 0;
}
