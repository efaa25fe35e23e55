// The one source of the targets that only make a precompiled header for others to use
// (cmake/PrecompiledHeaders.cmake).
int main() { return 0; }
