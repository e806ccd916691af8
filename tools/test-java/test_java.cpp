// A stand-in for a Java runtime's "java": it takes any arguments, prints "ready" once it runs (its
// preloaded libraries are mapped by then) and ends when its standard input closes, so that it never
// outlives the test that started it.
#include <cstdio>

int main() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
