#include <cstdio>

int main()
{
    std::printf("zazav self-check\n");
    return 0;
}
