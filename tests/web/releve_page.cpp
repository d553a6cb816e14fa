// The native relevé page of a notebook, for the browser tests to read with
// the web page: releve_page <notebook.csv> <device> <page.html>.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "notebook/csv.hpp"
#include "stores/releve.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("releve_page <notebook.csv> <device> <page.html>\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string page =
        orbeline::releve::relevePage(orbeline::notebook::readNotebook(text).rows, argv[2]);
    if (page.empty()) return 1;
    std::ofstream(argv[3], std::ios::binary) << page;
    return 0;
}
