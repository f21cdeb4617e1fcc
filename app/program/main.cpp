// The editor program: the program block and nothing else.
#include "ProgramBlock.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv);
}
