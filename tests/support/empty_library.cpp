// Nothing: built into a shared library that shows what the toolchain alone
// puts in a library's start-up sections (check_constructors.cmake).
