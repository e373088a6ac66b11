#include <cstdio>

int main() {
    std::fputs("korvex-cli: no commands yet\n", stderr);
    return 64;
}
