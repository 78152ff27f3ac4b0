// app/Main.cpp
// The process entry point: hands over to WinMain with the running module and no command line.
#include "app/Demo.h"

int main() {
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, 1);
}
