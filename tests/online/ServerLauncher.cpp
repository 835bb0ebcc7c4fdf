// The network tests' launcher of the real server binary, compiled into this test program too.
#include "tests/net/ServerProcess.cpp"
