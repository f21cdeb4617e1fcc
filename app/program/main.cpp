// The editor program: the program block with its feature modules.
#include "ProgramBlock.h"

#include "MarkupInstall.h"
#include "MysqlInstall.h"
#include "RunInstall.h"
#include "SitesInstall.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv, {MarkupInstall(), SitesInstall(), RunInstall(), MysqlInstall()});
}
