// What tests/CMakeLists.txt preprocesses to list the system calls.
#include <sys/syscall.h>
