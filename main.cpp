#include <cstdio>

int main()
{
    std::puts("Zarn: the libraries are built, but the program has no window yet.");
    return 0;
}
