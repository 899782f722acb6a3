// zazav_tablegen <data folder> [rows file]: writes the table files as local
// files of the folder ("TableData/<name>.bytes"), where the download pass of
// file mode reads them.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/tablegen/TableGen.h"

namespace {
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: zazav_tablegen <data folder> [rows file]\n"
                 "  writes the game's table files into <data folder>/TableData and the launch and version\n"
                 "  documents beside them, from the rows file (the tool's own TableRows.txt by default)\n"
                 "  -h, --help   this text\n");
}
} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
    }
    // No switches besides: a folder named "--x" is a mistyped switch.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "zazav_tablegen: unknown switch \"%s\" (--help lists them)\n", argv[i]);
            return 2;
        }
    }
    if (argc < 2 || argc > 3) {
        PrintUsage(stderr);
        return 2;
    }
    const char* rowsPath = argc == 3 ? argv[2] : ZZ_TABLEGEN_ROWS;
    std::ifstream in(rowsPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zazav_tablegen: cannot read %s\n", rowsPath);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        auto files = zz::tablegen::BuildTableFiles(text.str());
        std::string error;
        if (!zz::tablegen::WriteLocalFiles(files, argv[1], "TableData/", ".bytes", error)) {
            std::fprintf(stderr, "zazav_tablegen: %s\n", error.c_str());
            return 1;
        }
        // The launch text and the version document beside them; the build
        // time is fixed so the data is the same on every run.
        auto documents = zz::tablegen::BuildTextDocuments(text.str(), 1766102400);
        if (!zz::tablegen::WriteLocalFiles(documents, argv[1], "", "", error)) {
            std::fprintf(stderr, "zazav_tablegen: %s\n", error.c_str());
            return 1;
        }
        std::printf("zazav_tablegen: %zu table files in %s/TableData, %zu documents\n", files.size(), argv[1], documents.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zazav_tablegen: %s: %s\n", rowsPath, e.what());
        return 1;
    }
    return 0;
}
