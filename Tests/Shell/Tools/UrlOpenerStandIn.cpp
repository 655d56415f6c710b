// Writes argc - 1 and then each argument on its own line to the file named by
// ORVEX_URL_OPENER_OUTPUT.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* path = std::getenv("ORVEX_URL_OPENER_OUTPUT");
    if (path == nullptr)
        return 1;
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return 0;
}
