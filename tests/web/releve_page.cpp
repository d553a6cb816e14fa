// The native relevé page of a notebook, for the browser tests to read with
// the web page: releve_page <notebook.csv> <device> <page.html> [<list.csv>],
// the class list read as the program reads the one beside the notebook.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "notebook/class_list.hpp"
#include "notebook/csv.hpp"
#include "stores/releve.hpp"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("releve_page <notebook.csv> <device> <page.html> [<list.csv>]\n", stderr);
        return 2;
    }
    const auto textOf = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string list = argc == 5 ? textOf(argv[4]) : std::string();
    const std::string page =
        orbeline::releve::relevePage(orbeline::notebook::readNotebook(textOf(argv[1])).rows,
                                     argv[2], {}, orbeline::notebook::readClassList(list).pupils);
    if (page.empty()) return 1;
    std::ofstream(argv[3], std::ios::binary) << page;
    return 0;
}
