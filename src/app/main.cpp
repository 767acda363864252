#include <cstdio>

int main() {
    std::fprintf(stderr, "citybus: not built yet\n");
    return 1;
}
