// The translation unit that makes the test folders' precompiled header
// (zz_test_pch in cmake/Zazav.cmake); the program itself is never built.
int main()
{
    return 0;
}
