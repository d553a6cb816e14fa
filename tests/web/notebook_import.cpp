// The page's import rule natively, for the page's modules under Node:
// `notebook_import STORED INCOMING` prints what the page's store is given
// (stores/page_import.hpp) for the two files' bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "stores/page_import.hpp"

namespace {

bool slurp(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stored, incoming;
    if (argc != 3 || !slurp(argv[1], stored) || !slurp(argv[2], incoming)) {
        std::fprintf(stderr, "usage: notebook_import STORED INCOMING (two readable files)\n");
        return 2;
    }
    const std::string out = orbeline::pageImport(stored, incoming);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
